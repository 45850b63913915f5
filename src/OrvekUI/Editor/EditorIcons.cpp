/*
 * Hands out the editor's icons by pairing a theme icon name with an SVG template drawn on a
 * 12-unit grid. The helper decides between the two at the time of the call, so an icon the desktop
 * theme has wins over the drawing. Nothing is cached here: without a theme icon, another call
 * renders the drawing again.
 */
#include "OrvekUI/Editor/EditorIcons.h"

#include <QPixmap>

using namespace Qt::Literals::StringLiterals;

namespace orvek::EditorIcons {

namespace {

// `svg` is a template whose root must say SIZE for both width and height: at 16 it becomes a 16 by
// 16 image, and the viewBox scales the shapes to fill it.
QIcon themed(const QString& name, const char* svg) {
    if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    QIcon icon;
    for (const int size : {12, 16, 24, 32}) {
        QPixmap pixmap;
        // The SVG image plugin renders at the requested size.
        pixmap.loadFromData(QByteArray(svg).replace("SIZE", QByteArray::number(size)), "SVG");
        // A rendering that failed leaves a null pixmap, which is skipped; if all four fail, as
        // without Qt's SVG plugin, the caller gets an empty icon.
        if (!pixmap.isNull()) icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QIcon runError() {
    return themed(u"orvek-run-error"_s,
                  R"(<svg xmlns="http://www.w3.org/2000/svg" width="SIZE" height="SIZE" viewBox="0 0 12 12">)"
                  R"(<circle cx="6" cy="6" r="5.5" fill="#e0332f"/>)"
                  R"(<rect x="5.25" y="5" width="1.5" height="4.2" rx="0.6" fill="#fff"/>)"
                  R"(<circle cx="6" cy="3.3" r="0.9" fill="#fff"/></svg>)");
}

QIcon lightbulb() {
    return themed(
        u"orvek-quick-fixes"_s,
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="SIZE" height="SIZE" viewBox="0 0 12 12">)"
        R"(<path d="M6 0.6a4 4 0 0 0-2.4 7.2c.4.3.6.7.6 1.1v.5h3.6v-.5c0-.4.2-.8.6-1.1A4 4 0 0 0 6 .6z" fill="#f5c400"/>)"
        R"(<rect x="4.2" y="10" width="3.6" height="1.4" rx="0.5" fill="#c89b00"/></svg>)");
}

// The name is a standard freedesktop one, so a desktop theme will often supply its own badge in
// place of this drawing.
QIcon error() {
    return themed(u"dialog-error"_s,
                  R"(<svg xmlns="http://www.w3.org/2000/svg" width="SIZE" height="SIZE" viewBox="0 0 12 12">)"
                  R"(<circle cx="6" cy="6" r="5.5" fill="#e0332f"/>)"
                  R"(<rect x="5.2" y="2.4" width="1.6" height="4.6" rx="0.7" fill="#fff"/>)"
                  R"(<circle cx="6" cy="8.9" r="0.95" fill="#fff"/></svg>)");
}

QIcon warning() {
    return themed(u"dialog-warning"_s,
                  R"(<svg xmlns="http://www.w3.org/2000/svg" width="SIZE" height="SIZE" viewBox="0 0 12 12">)"
                  R"(<path d="M6 .7 11.6 11H.4z" fill="#f0b400" stroke="#f0b400" stroke-linejoin="round"/>)"
                  R"(<rect x="5.25" y="4" width="1.5" height="3.8" rx="0.6" fill="#fff"/>)"
                  R"(<circle cx="6" cy="9.3" r="0.85" fill="#fff"/></svg>)");
}

// The grey is fixed in the drawing, so the fallback chevron does not follow the palette.
QIcon previous() {
    return themed(
        u"go-up"_s,
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="SIZE" height="SIZE" viewBox="0 0 12 12">)"
        R"(<path d="M2.5 7.8 6 4.3l3.5 3.5" fill="none" stroke="#808080" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/></svg>)");
}

QIcon next() {
    return themed(
        u"go-down"_s,
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="SIZE" height="SIZE" viewBox="0 0 12 12">)"
        R"(<path d="M2.5 4.2 6 7.7l3.5-3.5" fill="none" stroke="#808080" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/></svg>)");
}

} // namespace orvek::EditorIcons
