#pragma once
// A side the user picked for a later compare: an editor tab, or a file on disk (open in a tab or
// not); and the window's holder of the picked side.

#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include <optional>

namespace orvek {

struct CompareSource {
    enum class Kind { tab, file };
    Kind kind = Kind::tab;
    QUuid tabID;     // Tab
    QString fileURL; // File: compared as given, links not resolved

    static CompareSource tab(const QUuid& id) { return {Kind::tab, id, {}}; }
    static CompareSource file(const QString& path) { return {Kind::file, {}, path}; }
    bool operator==(const CompareSource&) const = default;
};

inline size_t qHash(const CompareSource& source, size_t seed = 0) {
    return source.kind == CompareSource::Kind::tab ? qHashMulti(seed, 0, source.tabID)
                                                   : qHashMulti(seed, 1, source.fileURL);
}

// Holds the picked side; changes notify nobody.
class CompareSelectionBox {
public:
    std::optional<CompareSource> source;
};

} // namespace orvek
