#pragma once
// The bar below a query tab's editor that stands for results that are not docked: a chevron, the
// titles of the result views, a status badge and a status image; clicking it opens or closes the
// results overlay (or, when the tab itself hides docked results, shows them again). It flashes
// twice when a run finishes while the results are auto-hidden: on at once, off after 0.45 s, on
// after 0.25 s, off after 0.45 s; overlapping flashes interleave and always end off.

#include "TextKit/TimeSource.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace orvek {

class PaneLayout;

class ResultsBar : public QWidget {
    Q_OBJECT
public:
    // The flashes wait by `time`.
    ResultsBar(PaneLayout* panes, std::shared_ptr<TimeSource> time, QWidget* parent = nullptr);

    void setTitles(QStringList titles);
    void setBadge(std::optional<QString> badge, bool hasErrors);
    // Given when the tab hides its docked results: clicking shows them again.
    void setOnShowDocked(std::function<void()> onShowDocked);

    bool flash() const { return m_flash; }
    QString statusImage() const;
    QString statusTooltip() const;
    const QStringList& titles() const { return m_titles; }
    const std::optional<QString>& badge() const { return m_badge; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void pulse();
    void setFlash(bool on);

    QPointer<PaneLayout> m_panes;
    std::shared_ptr<TimeSource> m_time;
    QStringList m_titles;
    std::optional<QString> m_badge;
    bool m_hasErrors = false;
    std::function<void()> m_onShowDocked;
    bool m_flash = false;
};

} // namespace orvek
