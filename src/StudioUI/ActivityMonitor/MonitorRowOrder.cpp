#include "StudioUI/ActivityMonitor/MonitorRowOrder.h"

namespace orvek::MonitorRowOrder {

MonitorSortOrder clicked(MonitorSortOrder order, const QString& field) {
    if (!order.isEmpty() && order.front().field == field) {
        order.front().ascending = !order.front().ascending;
        return order;
    }
    MonitorSortKey key{field, true};
    for (qsizetype i = 0; i < order.size(); ++i)
        if (order[i].field == field) {
            key = order.takeAt(i);
            break;
        }
    order.prepend(key);
    return order;
}

QCollator names() {
    // The C locale has no collation (and ignores numeric mode), so English stands in for it.
    const QLocale user;
    QCollator collator(user.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                     : user);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

int compare(std::int64_t a, std::int64_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

int compare(double a, double b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

int compareCodePoints(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y) continue;
        // UTF-16 puts surrogates (characters beyond U+FFFF) below U+E000..U+FFFF; lift them above.
        const auto lifted = [](char16_t u) {
            return u >= 0xE000 ? u - 0x800 : (u >= 0xD800 ? u + 0x2000 : u);
        };
        return lifted(x) < lifted(y) ? -1 : 1;
    }
    return compare(std::int64_t(a.size()), std::int64_t(b.size()));
}

} // namespace orvek::MonitorRowOrder
