#include "SQLKit/DataEdit/DataEditError.h"

#include "TextKit/SQLQuote.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString DataEditError::description() const {
    QStringList parts;
    if (change) parts.append(u"change "_s + QString::number(*change + 1));
    if (column) parts.append(u"column "_s + SQLQuote::identifier(*column));
    if (parts.isEmpty()) return message;
    return parts.join(u", "_s) + u": "_s + message;
}

} // namespace orvek
