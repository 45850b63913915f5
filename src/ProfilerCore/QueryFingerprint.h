#pragma once
// The shape of a statement: comments gone, white space collapsed, literals as "?", placeholder
// lists collapsed and sp_executesql unwrapped. Events whose fingerprints are equal ignoring case
// form one query group.

#include <QString>
#include <QStringView>

#include <optional>

namespace orvek::QueryFingerprint {

// At most the first 8000 characters are read.
QString of(QStringView text);
// The group key: the fingerprint in lower case.
QString key(QStringView fingerprint);
// The statement an sp_executesql call passes, in the listed forms only; none otherwise.
std::optional<QString> executeSQLStatement(QStringView text);
// The placeholder lists of a fingerprint collapsed by regular expression, as every fingerprint
// beyond ASCII has them; of() collapses an ASCII one in a pass of its own to the same text.
QString collapseListsByPattern(const QString& fingerprint);
// One left-to-right pass: comments, white space and literals.
QString normalize(QStringView text);

} // namespace orvek::QueryFingerprint
