#include "SQLKit/Format/FormatError.h"

namespace orvek {

QString FormatError::description() const {
    if (kind == Kind::tooDeeplyNested)
        return u"This SQL nests more than "_qs + QString::number(limit) +
               u" levels deep, so the formatter left it as is."_qs;
    return u"The formatter couldn't format this without changing it, so it left the SQL as is."_qs;
}

} // namespace orvek
