#pragma once
// The assistant's side panel as the editor window shows it until the assistant's views come: its
// header with pinning and hiding, over an empty pane.

#include <QWidget>

#include <functional>

class QToolButton;

namespace orvek {

class AssistantPanel : public QWidget {
    Q_OBJECT
public:
    AssistantPanel(bool pinned, std::function<void(bool pinned)> setPinned, std::function<void()> onHide,
                   QWidget* parent = nullptr);

    QToolButton* pinButton() const { return m_pin; }
    QToolButton* hideButton() const { return m_hide; }
    void setPinned(bool pinned);

private:
    QToolButton* m_pin = nullptr;
    QToolButton* m_hide = nullptr;
};

} // namespace orvek
