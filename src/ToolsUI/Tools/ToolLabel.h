#pragma once
// A label of the tool views in one of their tones (the secondary text of a subtitle, the red of a
// failure, the green, red and orange of difference kinds), recoloured whenever the palette changes
// so light and dark themes both read. An optional bundled symbol sits before the text.

#include "OrvekUI/Style/SymbolLabel.h"

namespace orvek {

class ToolLabel : public SymbolLabel {
    Q_OBJECT
public:
    enum class Tone { primary, secondary, tertiary, failure, green, orange, red };

    ToolLabel(const QString& text, Tone tone, QWidget* parent = nullptr, const QString& symbol = {});

    Tone tone() const { return m_tone; }
    void setTone(Tone tone);
    // The colour the tone takes in a palette.
    static QColor colour(Tone tone, const QPalette& palette);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTone();
    Tone m_tone;
    bool m_applying = false;
};

// Fonts of the tool chrome, relative to the widget's own.
namespace ToolFonts {
QFont title(const QFont& base);   // a third-level heading, bold
QFont caption(const QFont& base); // notes under a summary
QFont mono(const QFont& base);    // value cells
} // namespace ToolFonts

} // namespace orvek
