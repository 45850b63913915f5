#pragma once
// The texts a widget draws when it paints, as the screen would get them: each run of text with the
// rectangle it covers and the part of it the painter's clip leaves in sight. A pixel grab shows that
// something was drawn; this says what was written, so a test can read a tab's title or a cell's
// figure as the user sees it, a title cut off by the clip included.

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QTextItem>
#include <QTransform>
#include <QWidget>

#include <vector>

namespace orvek::testing {

struct DrawnText {
    QString text;
    QRectF box;  // where the text's glyphs go, in the widget's coordinates
    QRectF seen; // the part of `box` the clip leaves (empty: none of it shows)
};

class DrawnTextRecorder final : public QPaintDevice {
public:
    explicit DrawnTextRecorder(QSize size)
        : m_size(size)
        , m_engine(this) {}
    ~DrawnTextRecorder() override = default;

    QPaintEngine* paintEngine() const override { return &m_engine; }
    const std::vector<DrawnText>& texts() const { return m_texts; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    class Engine final : public QPaintEngine {
    public:
        explicit Engine(DrawnTextRecorder* owner)
            : QPaintEngine(QPaintEngine::AllFeatures)
            , m_owner(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawRects(const QRectF*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override {
            const QTransform toDevice = painter()->deviceTransform();
            const QRectF local(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
            const QRectF box = toDevice.mapRect(local);
            QRectF seen = box;
            if (painter()->hasClipping()) {
                const QPainterPath clip = toDevice.map(painter()->clipPath());
                seen = clip.boundingRect().intersected(box);
            }
            m_owner->m_texts.push_back({item.text(), box, seen});
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        DrawnTextRecorder* m_owner;
    };

    QSize m_size;
    mutable Engine m_engine;
    std::vector<DrawnText> m_texts;
};

// What `widget` (and its children) draw, in its own coordinates.
inline std::vector<DrawnText> drawnTexts(QWidget& widget) {
    DrawnTextRecorder recorder(widget.size());
    widget.render(&recorder, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return recorder.texts();
}

} // namespace orvek::testing
