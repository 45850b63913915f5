#pragma once
// The line under a tool's title that tells its load: a spinner and the label while loading, the
// failure in red (selectable, to copy into a report), and nothing at all otherwise.

#include "AppLogic/Tools/ToolPhase.h"

#include <QWidget>

class QProgressBar;

namespace orvek {

class ToolLabel;

class ToolPhaseBanner : public QWidget {
    Q_OBJECT
public:
    explicit ToolPhaseBanner(QWidget* parent = nullptr);

    const ToolPhase& phase() const { return m_phase; }
    void setPhase(const ToolPhase& phase);

    QProgressBar* spinner() const { return m_spinner; }
    ToolLabel* loadingLabel() const { return m_loading; }
    ToolLabel* failureLabel() const { return m_failure; }

private:
    ToolPhase m_phase;
    QWidget* m_loadingRow = nullptr;
    QProgressBar* m_spinner = nullptr;
    ToolLabel* m_loading = nullptr;
    ToolLabel* m_failure = nullptr;
};

} // namespace orvek
