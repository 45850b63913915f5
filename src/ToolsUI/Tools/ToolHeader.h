#pragma once
// The head of every tool view: the title in bold, the subtitle in the secondary tone, the tool's
// buttons at the right, and under them the phase banner. The subtitle sits beside the title while it
// fits there whole; when it doesn't (two long table names), it takes a line of its own under the
// title and wraps there, so its end (the target's name) is never cut off.

#include "AppLogic/Tools/ToolPhase.h"

#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;
class QLabel;

namespace orvek {

class ToolLabel;
class ToolPhaseBanner;

class ToolHeader : public QWidget {
    Q_OBJECT
public:
    ToolHeader(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    void setPhase(const ToolPhase& phase);
    // Appends a button (or any widget) to the actions at the right of the title row.
    void addAction(QWidget* action);

    ToolLabel* titleLabel() const { return m_title; }
    ToolLabel* subtitleLabel() const { return m_subtitle; }
    ToolPhaseBanner* banner() const { return m_banner; }
    // Whether the subtitle has its own line under the title.
    bool subtitleBelow() const { return m_below; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSubtitle();

    ToolLabel* m_title = nullptr;
    ToolLabel* m_subtitle = nullptr;
    QHBoxLayout* m_row = nullptr;
    QHBoxLayout* m_actions = nullptr;
    QVBoxLayout* m_column = nullptr;
    bool m_below = false;
    ToolPhaseBanner* m_banner = nullptr;
};

} // namespace orvek
