/*
 * Picks a request's own statement out of its batch row and recognises a permission refusal, by
 * error number first and by message wording second.
 */
#include "AppLogic/ServerState/ServerStateRows.h"

#include "AppLogic/ServerState/StatementText.h"
#include "TextKit/Unicode.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::ServerStateRows {

QString statement(const SQLRow& row) {
    const QString text = row.value(u"text").stringValue().value_or(QString());
    // The cut comes before the trim, since the offsets count from the start of the untrimmed
    // batch.
    const QString cut = StatementText::extract(text, row.value(u"statement_start_offset").intValue(),
                                               row.value(u"statement_end_offset").intValue());
    return Unicode::trimmedWhitespaceAndLineBreaks(cut).toString();
}

bool isPermissionError(const SQLError& error) {
    // Errors of any other kind stop here, so their numbers and texts are never matched.
    if (error.kind != SQLError::Kind::server) return false;
    if (error.number == 297 || error.number == 300) return true;
    const QString upper = error.message.toUpper();
    return upper.contains(u"SERVER STATE"_s) && upper.contains(u"PERMISSION"_s);
}

} // namespace orvek::ServerStateRows
