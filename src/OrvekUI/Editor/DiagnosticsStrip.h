#pragma once
// Ticks over the vertical scroll bar, one per error or warning, placed by line within the whole
// text; errors over warnings. It takes no mouse events, so the scroll bar below works as ever.

#include <QPointer>
#include <QWidget>

#include <vector>

namespace orvek {

class SQLEditorController;

struct ScrollerTick {
    double y = 0;
    bool isError = false;
    bool operator==(const ScrollerTick&) const = default;
};

class DiagnosticsStrip : public QWidget {
    Q_OBJECT
public:
    explicit DiagnosticsStrip(SQLEditorController* controller, QWidget* parent);
    std::vector<ScrollerTick> ticks(int height) const;
    static constexpr int minimumWidth = 8;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<SQLEditorController> m_controller;
};

} // namespace orvek
