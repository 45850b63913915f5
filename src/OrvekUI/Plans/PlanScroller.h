#pragma once
// The scroll state of a plan diagram: whether content lies beyond the right edge ("More"), and
// scrolling its scroll area to a clamped point, by a distance or a page right. The plan pane keeps
// one for its lifetime; the canvas attaches it to the scroll area around it.

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>

#include <QScrollArea>

namespace orvek {

class PlanScroller : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool moreRight READ moreRight NOTIFY moreRightChanged)
public:
    explicit PlanScroller(QObject* parent = nullptr);

    bool moreRight() const { return m_moreRight; }
    QScrollArea* scrollArea() const { return m_area; }

    // Follows the area's scrolling and its content's and viewport's sizes; none keeps the current
    // area, the same area is not observed twice.
    void attach(QScrollArea* area);
    void scrollTo(QPointF point);
    void scrollBy(QSizeF distance);
    void scrollRight();
    void refresh();

Q_SIGNALS:
    void moreRightChanged(bool moreRight);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool geometry(QPointF& origin, QSizeF& content, QSizeF& viewport) const;
    void detach();

    QPointer<QScrollArea> m_area;
    QPointer<QWidget> m_content; // the content present when attached
    QList<QMetaObject::Connection> m_connections;
    bool m_moreRight = false;
};

} // namespace orvek
