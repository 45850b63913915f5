#pragma once
// The widths of the results row's tab titles, measured by shape. A run's sets are titled "Result 1"
// to "Result 100000": shaping each title costs microseconds, and placing the row's last tab would
// shape all of them in one turn. In a font whose digits all have one advance and do not kern with
// each other (nearly every interface font), titles that differ only in their digits are equally
// wide (a digit beside a letter or a space kerns in next to no font), so one is shaped per shape of
// title and the rest are looked up. Other fonts shape every title.

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QString>

#include <optional>

namespace orvek {

class TabTitleWidths {
public:
    // The title's advance in `font`, exactly as QFontMetrics::horizontalAdvance gives it.
    int width(const QFont& font, const QString& title);
    // After a change of font: the widths are measured again.
    void clear();
    // How many titles were shaped (the rest were looked up), for the tests.
    int shaped() const { return m_shaped; }

private:
    // The title with each digit as "0" into m_shape; false when it has no digit.
    bool shapeOf(const QString& title);

    QFont m_font;
    std::optional<QFontMetrics> m_metrics;
    bool m_digitsAlike = false;
    QHash<QString, int> m_byShape;
    QString m_shape;
    int m_shaped = 0;
};

} // namespace orvek
