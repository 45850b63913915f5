#pragma once
// The SQL rules of the user's team: rule files read anew for every request and a typed text,
// with an on/off switch. Character counts are user-perceived characters.

#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <optional>

namespace orvek {

struct AIRules {
    static constexpr int maxPerFile = 20000;
    static constexpr int maxTotal = 40000;

    QStringList files;
    QString text;
    bool enabled = true;

    // Reads one file as UTF-8 text; fails when it is missing, unreadable or not valid UTF-8.
    using Reader = std::function<std::expected<QString, QString>(const QString& path)>;
    static std::expected<QString, QString> readFile(const QString& path);

    struct Loaded {
        std::optional<QString> text; // what goes into the prompt
        QStringList unreadable;      // paths as stored
        bool operator==(const Loaded&) const = default;
    };

    // True when there are no files and the text is blank; `enabled` plays no part.
    bool isEmpty() const;
    // "Off", "None", "2 files", "your text", "1 file and your text".
    QString summary() const;
    Loaded load(const Reader& read = readFile) const;

    bool operator==(const AIRules&) const = default;
};

} // namespace orvek
