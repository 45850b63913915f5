#include "ToolsUI/Tools/ToolLabel.h"

#include "OrvekUI/Style/ExplorerColors.h"

#include <QEvent>
#include <QFontDatabase>

namespace orvek {

ToolLabel::ToolLabel(const QString& text, Tone tone, QWidget* parent, const QString& symbol)
    : SymbolLabel(symbol, text, parent)
    , m_tone(tone) {
    applyTone();
}

void ToolLabel::setTone(Tone tone) {
    if (tone == m_tone) return;
    m_tone = tone;
    applyTone();
}

QColor ToolLabel::colour(Tone tone, const QPalette& palette) {
    using H = ExplorerColors::Hue;
    switch (tone) {
    case Tone::primary:
        return palette.color(QPalette::WindowText);
    case Tone::secondary:
        return ExplorerColors::secondary(palette);
    case Tone::tertiary:
        return ExplorerColors::tertiary(palette);
    case Tone::failure:
        return ExplorerColors::errorText(palette);
    case Tone::green:
        return ExplorerColors::hue(H::green, palette);
    case Tone::orange:
        return ExplorerColors::hue(H::orange, palette);
    case Tone::red:
        return ExplorerColors::hue(H::red, palette);
    }
    return palette.color(QPalette::WindowText);
}

void ToolLabel::applyTone() {
    // Setting the palette raises a palette change of its own: the flag keeps that from looping.
    if (m_applying) return;
    m_applying = true;
    setPalette(QPalette());
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour(m_tone, p));
    setPalette(p);
    m_applying = false;
}

void ToolLabel::changeEvent(QEvent* event) {
    SymbolLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyTone();
}

namespace ToolFonts {

QFont title(const QFont& base) {
    QFont f = base;
    f.setPointSizeF(base.pointSizeF() + 4);
    f.setBold(true);
    return f;
}

QFont caption(const QFont& base) {
    QFont f = base;
    f.setPointSizeF(qMax(7.0, base.pointSizeF() - 1.5));
    return f;
}

QFont mono(const QFont& base) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(qMax(7.0, base.pointSizeF() - 0.5));
    return f;
}

} // namespace ToolFonts

} // namespace orvek
