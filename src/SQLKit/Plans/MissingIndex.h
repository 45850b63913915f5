// One index hint the optimizer attached to a statement.
#pragma once
#include <QString>
#include <QStringList>

namespace orvek {

struct MissingIndex {
    double impact = 0; // estimated improvement in percent
    QString database;
    QString table; // [schema].[table] as written
    QStringList equality;
    QStringList inequality;
    QStringList include;

    // The parts of a bracketed multi-part name; the common splitter of bracketed names.
    static QStringList parts(const QString& text);
    // USE, comment and CREATE INDEX lines for the hint.
    QString createScript() const;
    // The CREATE statement of createScript() on one line.
    QString createStatementLine() const;

    bool operator==(const MissingIndex&) const = default;
};

size_t qHash(const MissingIndex& index, size_t seed = 0);

} // namespace orvek
