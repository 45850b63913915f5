/*
 * Words the table counts for display; zero available tables is tested first, so that text wins
 * even when `truncated` is set.
 */
#include "AppLogic/AI/AISchemaContext.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString AISchemaContext::summary() const {
    if (available == 0) return u"No table definitions (the schema isn't loaded, or nothing matches)"_s;
    if (truncated)
        return u"Sends the first "_s + QString::number(tables) + u" of "_s + QString::number(available) +
               u" tables"_s;
    return u"Sends "_s + QString::number(tables) + (tables == 1 ? u" table"_s : u" tables"_s);
}

} // namespace orvek
