/*
 * Turns symbol names into icons, either from the desktop theme or by rendering a bundled SVG and
 * recolouring it. paint() and the fallback of icon() both go through tinted(), which keeps its
 * results in the application-wide QPixmapCache, so this drawing belongs on the GUI thread. The
 * bundled files are reachable only after ensureResources() has run, which hasBundled() and
 * tinted() see to themselves.
 */
#include "OrvekUI/Style/ExplorerIcons.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

using namespace Qt::Literals::StringLiterals;

// Q_INIT_RESOURCE declares the resource's init function where it is expanded, so it has to stand
// outside any namespace; inside one it would name a different function and fail to link.
static void initStudioIcons() {
    Q_INIT_RESOURCE(StudioIcons);
}

namespace orvek::ExplorerIcons {

namespace {

// Both strings are literals with static lifetime, so the table can be constexpr and themeName()
// makes a QString only for the entry it finds.
struct Entry {
    const char16_t* symbol;
    const char16_t* theme;
};

// Symbol → freedesktop icon name. Every symbol here has a bundled drawing under ":/studio/icons".
constexpr Entry table[] = {
    {u"folder", u"folder"},
    {u"folder.badge.person.crop", u"folder-publicshare"},
    {u"server.rack", u"network-server"},
    {u"cylinder", u"drive-harddisk"},
    {u"person", u"avatar-default"},
    {u"person.2", u"system-users"},
    {u"lock", u"changes-prevent"},
    {u"bolt", u"weather-storm"},
    {u"waveform.path.ecg", u"utilities-system-monitor"},
    {u"doc.text", u"text-x-generic"},
    {u"clock", u"appointment-soon"},
    {u"tablecells", u"x-office-spreadsheet"},
    {u"eye", u"view-reveal"},
    {u"arrow.triangle.branch", u"emblem-symbolic-link"},
    {u"gearshape", u"emblem-system"},
    {u"function", u"accessories-calculator"},
    {u"number", u"format-text-direction-ltr"},
    {u"square.grid.2x2", u"view-grid"},
    {u"rectangle.split.3x1", u"view-column"},
    {u"key", u"dialog-password"},
    {u"link", u"insert-link"},
    {u"checkmark.seal", u"emblem-default"},
    {u"list.number", u"view-list-ordered"},
    {u"chart.bar", u"x-office-presentation"},
    {u"at", u"mail-message"},
    {u"doc", u"text-x-generic"},
    {u"exclamationmark.triangle.fill", u"dialog-warning"},
    {u"chevron.right", u"go-next"},
    {u"chevron.down", u"go-down"},
    {u"bolt.horizontal", u"network-connect"},
    {u"bolt.horizontal.circle", u"network-disconnect"},
    {u"arrow.clockwise", u"view-refresh"},
    {u"line.3.horizontal.decrease.circle", u"view-filter"},
    {u"scope", u"find-location"},
    {u"arrow.up.and.down", u"zoom-in"},
    {u"arrow.down.and.line.horizontal.and.arrow.up", u"zoom-out"},
    {u"xmark", u"window-close"},
    {u"minus", u"list-remove"},
    {u"pin.slash", u"window-unpin"},
    {u"pin", u"window-pin"},
    {u"doc.on.clipboard", u"edit-paste"},
    {u"ellipsis", u"open-menu"},
    {u"t.square", u"font-x-generic"},
    {u"questionmark.diamond", u"dialog-question"},
    {u"arrow.up.right.circle", u"go-up"},
    {u"arrow.down.left.circle", u"go-down"},
    {u"checkmark.circle", u"emblem-ok"},
    {u"arrow.triangle.2.circlepath", u"view-refresh"},
    {u"sparkles", u"help-hint"},
    {u"square.and.pencil", u"document-new"},
    {u"rectangle.portrait.and.arrow.right", u"window-new"},
    {u"minus.circle", u"list-remove"},
    {u"equal.circle", u"object-flip-horizontal"},
    {u"tablecells.badge.ellipsis", u"x-office-spreadsheet"},
    {u"questionmark.square.dashed", u"dialog-question"},
    {u"exclamationmark.triangle", u"dialog-warning"},
    {u"wand.and.stars", u"tools-wizard"},
    {u"wrench.and.screwdriver", u"applications-engineering"},
    {u"chart.line.uptrend.xyaxis", u"utilities-system-monitor"},
    {u"info.circle", u"dialog-information"},
    {u"doc.badge.plus", u"document-new"},
    {u"folder.badge.plus", u"folder-new"},
    {u"curlybraces", u"text-x-script"},
    {u"chevron.left.forwardslash.chevron.right", u"text-xml"},
    {u"doc.plaintext", u"text-plain"},
    {u"star.fill", u"starred"},
    {u"pause.fill", u"media-playback-pause"},
    {u"play.fill", u"media-playback-start"},
    {u"stethoscope", u"utilities-system-monitor"},
    {u"square.and.arrow.up", u"document-send"},
    // The trace window's toolbar.
    {u"stop.fill", u"media-playback-stop"},
    {u"play.circle", u"media-playback-start"},
    {u"trash", u"user-trash"},
    {u"paintpalette", u"preferences-desktop-color"},
    {u"square.and.arrow.down", u"document-save"},
};

QString resourcePath(const QString& symbol) {
    return u":/studio/icons/"_s + symbol + u".svg"_s;
}

// The static local runs the registration once, at the first call, and the language makes that
// first call thread-safe; later calls only test the guard.
void ensureResources() {
    static const bool done = [] {
        initStudioIcons();
        return true;
    }();
    (void)done;
}

} // namespace

QString themeName(const QString& symbol) {
    // A linear search that stops at the first match, so a symbol listed twice would use its
    // earlier entry.
    for (const Entry& e : table)
        if (symbol == QStringView(e.symbol)) return QString::fromUtf16(e.theme);
    return {};
}

bool hasBundled(const QString& symbol) {
    ensureResources();
    return QFile::exists(resourcePath(symbol));
}

// The drawing is a square whose side is the rect's width, placed at its top left corner; the
// rect's height plays no part, so callers should pass a square. The device's ratio is handed on to
// keep the mark sharp on scaled screens.
void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& color) {
    painter.drawPixmap(rect.topLeft(),
                       tinted(symbol, color, qRound(rect.width()),
                              painter.device() ? painter.device()->devicePixelRatioF() : 1.0));
}

QPixmap tinted(const QString& symbol, const QColor& color, int size, double ratio) {
    // Rows paint their marks at every repaint: draw each symbol once per colour and size.
    const QString key = u"orvek-mark:"_s + symbol + u':' + QString::number(color.rgba(), 16) + u':' +
                        QString::number(size) + u'@' + QString::number(ratio);
    QPixmap cachedPixmap;
    if (QPixmapCache::find(key, &cachedPixmap)) return cachedPixmap;
    ensureResources();
    // Size 16 at ratio 1.5 gives 24 real pixels. At least one pixel is kept, since a painter
    // cannot open on an empty image.
    const int px = qMax(1, qRound(size * ratio));
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // A symbol without a drawing shows the "doc" one, and that result is cached under the name
    // asked for.
    QSvgRenderer renderer(hasBundled(symbol) ? resourcePath(symbol) : resourcePath(u"doc"_s));
    {
        // The painter lives in its own block so that it has ended before the image is converted to
        // a pixmap.
        QPainter p(&image);
        renderer.render(&p, QRectF(0, 0, px, px));
        // The drawings are black on transparent (white marks cut holes): keep the shape, take the colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // SourceIn scales the colour by the alpha already in the image: an edge pixel half covered
        // by the drawing takes the colour at half its opacity, and the empty area stays
        // transparent.
        p.fillRect(image.rect(), color);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    // The ratio is set after rendering, so the 24 pixels of the example above are drawn 16 units
    // wide.
    pixmap.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QIcon icon(const QString& symbol, const QColor& color, int size) {
    const QString theme = themeName(symbol);
    // A theme icon is returned as it is: `color` and `size` affect only the bundled drawing below.
    if (!theme.isEmpty() && QIcon::hasThemeIcon(theme)) return QIcon::fromTheme(theme);
    QIcon out;
    out.addPixmap(tinted(symbol, color, size, 1.0));
    // Two densities, 16 and 32 real pixels at the default size, let QIcon choose a sharp one on
    // ordinary and on double-density screens.
    out.addPixmap(tinted(symbol, color, size, 2.0));
    return out;
}

} // namespace orvek::ExplorerIcons
