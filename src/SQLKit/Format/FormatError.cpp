/*
 * Turns the reason for leaving a text unformatted into a sentence for the user, including the
 * nesting limit where one applies.
 */
#include "SQLKit/Format/FormatError.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString FormatError::description() const {
    if (kind == Kind::tooDeeplyNested)
        return u"This SQL nests more than "_s + QString::number(limit) +
               u" levels deep, so the formatter left it as is."_s;
    return u"The formatter couldn't format this without changing it, so it left the SQL as is."_s;
}

} // namespace orvek
