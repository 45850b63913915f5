#pragma once
// Plan files ("sqlplan"): showplan XML saved as UTF-8 text, recognised by their extension.

#include "SQLKit/Plans/PlanDocument.h"

#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>

namespace orvek {

class ReadProgress;

struct PlanFileError {
    QString message; // user text
    bool operator==(const PlanFileError&) const = default;
};

namespace PlanFiles {

inline constexpr char16_t fileExtension[] = u"sqlplan";

// True when the path's extension, in any letter case, is "sqlplan".
bool isPlanFile(const QString& path);

// Reads, decodes (byte-order marks, UTF-16 without a mark when the file starts "<?", UTF-8,
// Windows-1252, Latin-1) and parses a plan file; an empty file is an error that says so. The
// document's id is 0; it is actual when the text carries run-time counters. With a progress, the
// bytes are told as they are read, and a cancel stops the read at its next slice (or once the text
// is parsed); what was read is let go of here, off the main thread.
std::expected<PlanDocument, PlanFileError> read(const QString& path, ReadProgress* progress = nullptr);

// Writes the plan's XML as UTF-8 without a byte-order mark, atomically; a leading XML declaration
// names utf-8 as its encoding. On failure the target is left as it was.
std::expected<void, PlanFileError> write(const PlanDocument& document, const QString& path);

// A file name for saving the plan of a tab with this title.
QString suggestedName(const std::optional<QString>& tabTitle);

// The text written for this XML: the encoding of a leading declaration becomes "utf-8".
QString utf8XML(const QString& xml);
// The same for UTF-8 text.
QByteArray utf8XML(const QByteArray& xmlUtf8);

} // namespace PlanFiles
} // namespace orvek
