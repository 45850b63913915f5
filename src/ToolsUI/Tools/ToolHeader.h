#pragma once
// The head of every tool view: the title in bold, the subtitle on one line in the secondary tone, the
// tool's buttons at the right, and under them the phase banner.

#include "AppLogic/Tools/ToolPhase.h"

#include <QWidget>

class QHBoxLayout;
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

private:
    ToolLabel* m_title = nullptr;
    ToolLabel* m_subtitle = nullptr;
    QHBoxLayout* m_actions = nullptr;
    ToolPhaseBanner* m_banner = nullptr;
};

} // namespace orvek
