#pragma once
// The dark palette the views' grab tests draw in beside the light default, and the check every
// grab test makes of what was drawn: the pictures are saved only when ORVEK_GRAB_DIR is set, but
// they are always drawn and looked at, so a view that ignores the palette fails the test.

#include <QColor>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QPalette>
#include <QPixmap>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>

namespace orvek::testing {

inline QPalette grabDarkPalette() {
    QPalette p;
    const QColor window(0x2b, 0x2b, 0x2e), base(0x1e, 0x1e, 0x20), text(0xe8, 0xe8, 0xea);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3e));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x98, 0x98, 0x9e));
    p.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xd6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x70, 0x70, 0x74));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x70, 0x70, 0x74));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x70, 0x70, 0x74));
    return p;
}

// The colour most of the picture is drawn in (its background), sampled on a grid.
inline QColor grabBackground(const QImage& image) {
    QHash<QRgb, int> counts;
    const int step = std::max(1, std::min(image.width(), image.height()) / 64);
    for (int y = 0; y < image.height(); y += step)
        for (int x = 0; x < image.width(); x += step)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) best = it.key(), most = it.value();
    return QColor::fromRgb(best);
}

// How many colours the picture holds (sampled): one means nothing but a background was drawn.
inline int grabColourCount(const QImage& image) {
    QHash<QRgb, int> seen;
    const int step = std::max(1, std::min(image.width(), image.height()) / 128);
    for (int y = 0; y < image.height(); y += step)
        for (int x = 0; x < image.width(); x += step)
            seen.insert(image.pixel(x, y), 1);
    return int(seen.size());
}

// A light and a dark grab of one view, as a user would see them: both drawn (more than a bare
// background), each in its own palette's lightness, and different from each other. Saved as
// "<name>-light.png" and "<name>-dark.png" in ORVEK_GRAB_DIR when that is set.
inline void expectDrawnInLightAndDark(const QImage& light, const QImage& dark, const QString& name) {
    ASSERT_FALSE(light.isNull()) << qPrintable(name);
    ASSERT_FALSE(dark.isNull()) << qPrintable(name);
    EXPECT_EQ(light.size(), dark.size()) << qPrintable(name);
    EXPECT_GT(grabColourCount(light), 1) << qPrintable(name) << ": nothing drawn in light";
    EXPECT_GT(grabColourCount(dark), 1) << qPrintable(name) << ": nothing drawn in dark";
    EXPECT_NE(light, dark) << qPrintable(name) << ": the dark palette changed nothing";
    EXPECT_GT(grabBackground(light).lightness(), 128) << qPrintable(name) << ": light grab is dark";
    EXPECT_LT(grabBackground(dark).lightness(), 128) << qPrintable(name) << ": dark grab is light";
    const QString folder = qEnvironmentVariable("ORVEK_GRAB_DIR");
    if (folder.isEmpty()) return;
    EXPECT_TRUE(light.save(QDir(folder).filePath(name + QStringLiteral("-light.png"))));
    EXPECT_TRUE(dark.save(QDir(folder).filePath(name + QStringLiteral("-dark.png"))));
}

// The grabs of one test, named as their files are ("<name>-light", "<name>-dark"). Each is drawn
// whether or not ORVEK_GRAB_DIR is set; when the test ends, every light and dark pair is checked
// as above and a grab without its pair is checked to show more than a background.
class GrabPairs {
public:
    GrabPairs() = default;
    GrabPairs(const GrabPairs&) = delete;
    GrabPairs& operator=(const GrabPairs&) = delete;
    ~GrabPairs() {
        for (auto it = m_images.cbegin(); it != m_images.cend(); ++it) {
            const QString& file = it.key();
            if (file.endsWith(QStringLiteral("-light")) && m_images.contains(darkName(file))) {
                expectDrawnInLightAndDark(it.value(), m_images.value(darkName(file)), file.chopped(6));
            } else if (!(file.endsWith(QStringLiteral("-dark")) && m_images.contains(lightName(file)))) {
                EXPECT_FALSE(it.value().isNull()) << qPrintable(file);
                EXPECT_GT(grabColourCount(it.value()), 1) << qPrintable(file) << ": nothing drawn";
                if (const QString folder = qEnvironmentVariable("ORVEK_GRAB_DIR"); !folder.isEmpty()) {
                    EXPECT_TRUE(it.value().save(QDir(folder).filePath(file + QStringLiteral(".png"))));
                }
            }
        }
    }
    void keep(const QPixmap& grab, const QString& file) { m_images.insert(file, grab.toImage()); }

private:
    static QString darkName(const QString& light) { return light.chopped(6) + QStringLiteral("-dark"); }
    static QString lightName(const QString& dark) { return dark.chopped(5) + QStringLiteral("-light"); }
    QMap<QString, QImage> m_images;
};

} // namespace orvek::testing
