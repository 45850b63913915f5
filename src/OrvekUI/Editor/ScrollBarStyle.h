#pragma once
// The editor's scroll bars drawn from a kept image. Fusion paints a bar's groove, handle and arrow
// buttons with gradients and antialiased outlines, some 400,000 instructions for the tall bar beside
// a script, and every tab switch repaints the newly shown editor whole. A bar seen a second time
// with the same look (size, place, range, position, state and palette) is the same pixels, so they
// are kept then and copied afterwards. Everything else is Fusion, untouched.

#include <QImage>
#include <QProxyStyle>

class QAbstractScrollArea;
class QStyleOptionSlider;

#include <vector>

namespace orvek {

class ScrollBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    // A style for `owner`'s scroll bars to take, owned by it; null unless the application's style is
    // Fusion, the one whose bars this keeps (any other style is left to draw its own).
    static ScrollBarStyle* forApplicationStyle(QObject* owner);
    // Gives both of `area`'s bars one such style, owned by the area; under any other application
    // style the bars are left as they are.
    static void keepBarsOf(QAbstractScrollArea* area);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

    // How many bars were drawn by copying a kept image.
    int reuses() const { return m_reuses; }

private:
    explicit ScrollBarStyle(QStyle* fusion);

    // Everything Fusion's bar depends on, its place on the device included: Fusion's shapes land on
    // pixels a little differently at different places, by rounding.
    struct Look {
        const QWidget* widget = nullptr;
        QRect rect;
        QPoint origin; // the device's pixel at the painter's (0, 0)
        int orientation = 0;
        int state = 0;
        int subControls = 0;
        int activeSubControls = 0;
        int minimum = 0;
        int maximum = 0;
        int sliderPosition = 0;
        int sliderValue = 0;
        int singleStep = 0;
        int pageStep = 0;
        bool upsideDown = false;
        int direction = 0;
        qint64 palette = 0;
        qint64 areaPalette = 0; // Fusion takes the bar's background from its scroll area
        bool operator==(const Look&) const = default;
    };
    struct Kept {
        Look look;
        // Null until the look comes back (a bar that scrolls takes a new look each paint), and for a
        // bar that lets what is beneath show through, which is drawn each time.
        QImage image;
        bool seenAgain = false;
    };

    bool drawKept(const QStyleOptionComplex& option, QPainter& painter, const QWidget* widget) const;
    QImage drawnAlone(const QStyleOptionSlider& bar, QPoint origin, const QWidget* widget) const;

    // The last few looks, newest first: an editor has two bars, and a look changes as it scrolls.
    mutable std::vector<Kept> m_kept;
    mutable int m_reuses = 0;
};

} // namespace orvek
