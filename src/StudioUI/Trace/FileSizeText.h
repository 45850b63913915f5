#pragma once
// A file's size the way file managers write it: decimal units (1 KB is 1,000 bytes), whole
// kilobytes, one decimal for megabytes and two above, trailing zeros dropped: "Zero KB",
// "1 byte", "512 bytes", "48 KB", "12.3 MB", "1.25 GB".

#include <QLocale>
#include <QString>

namespace orvek::FileSizeText {

QString format(qint64 bytes, const QLocale& locale = QLocale());

} // namespace orvek::FileSizeText
