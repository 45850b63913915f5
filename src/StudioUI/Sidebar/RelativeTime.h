#pragma once
// How long ago a date was, in words ("just now", "5 min. ago", "2 hr. ago", "3 days ago"); dates
// older than a week show the day itself.

#include <QDateTime>
#include <QString>

namespace orvek::RelativeTime {

QString text(const QDateTime& date, const QDateTime& now);

} // namespace orvek::RelativeTime
