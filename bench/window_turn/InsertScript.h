#pragma once
// The script the whole-text cases open, paste and edit: about `bytes` of SQL, an INSERT a line, as a
// generated data script is.

#include <QString>

namespace orvek::bench {

inline QString insertScript(qsizetype bytes) {
    QString text;
    text.reserve(bytes + 256);
    for (qint64 i = 1; text.size() < bytes; ++i) {
        text += QStringLiteral("INSERT INTO Sales.OrderLines (OrderID, StockItemID, Description, Quantity, "
                               "UnitPrice) VALUES (");
        text += QString::number(i);
        text += QStringLiteral(", 17, N'USB food flash drive - sushi roll', 3, 32.00);\n");
    }
    return text;
}

} // namespace orvek::bench
