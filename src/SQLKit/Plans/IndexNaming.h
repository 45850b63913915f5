// Names of generated indexes and keys: prefix, table, optional schema and key columns, reduced to
// identifier characters, kept within 128 characters and made unique ignoring case.
#pragma once
#include "SQLKit/Plans/IndexNamingConfig.h"
#include <QSet>
#include <QString>
#include <QStringList>

namespace orvek::IndexNaming {

enum class Kind { nonclustered, unique, clustered, primaryKey };

inline constexpr qsizetype maxLength = 128;

QString name(Kind kind, const QString& schema, const QString& table, const QStringList& keys,
             const IndexNamingConfig& config, bool qualifySchema);
// The name itself when it has at most 128 characters; else its first 121, "_" and hash6 of it whole.
QString fitted(const QString& name);
// Every character that is not "_", alphabetic or an ASCII digit becomes "_".
QString sanitize(const QString& text);
QString unique(const QString& name, const QSet<QString>& taken);
// Four sample names, one per line.
QString preview(const IndexNamingConfig& config);
// FNV-1a (32-bit) over the UTF-8 bytes; the low 24 bits as six lowercase hexadecimal digits.
QString hash6(const QString& text);

} // namespace orvek::IndexNaming
