/*
 * Picks the wording from the whole seconds between the two dates, testing the ranges from shortest
 * to longest.
 */
#include "StudioUI/Sidebar/RelativeTime.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace orvek::RelativeTime {

QString text(const QDateTime& date, const QDateTime& now) {
    const qint64 seconds = date.secsTo(now);
    if (seconds < 0) return u"in the future"_s;
    if (seconds < 60) return u"just now"_s;
    if (seconds < 3600) return QString::number(seconds / 60) + u" min. ago"_s;
    if (seconds < 86400) return QString::number(seconds / 3600) + u" hr. ago"_s;
    // Counts full 24-hour spans, not calendar days: 47 hours give 1, "yesterday"; exactly 7 days
    // already show the date.
    const qint64 days = seconds / 86400;
    if (days == 1) return u"yesterday"_s;
    if (days < 7) return QString::number(days) + u" days ago"_s;
    return QLocale().toString(date.toLocalTime().date(), QLocale::ShortFormat);
}

} // namespace orvek::RelativeTime
