#pragma once
// What a tool tab shows: the view that fits the tab's model, picked from the tool catalog by the
// model's exact class (a class derived from a tool's model is not that tool), handed the model and
// the window as its host.
// A model with no view, and a chat in a window that can't show chats, get a panel that says so.

#include "AppLogic/Tools/ToolTabContent.h"

#include <QWidget>

#include <memory>

namespace orvek {

class ToolHost;

class ToolTabView : public QWidget {
    Q_OBJECT
public:
    ToolTabView(const ToolTabContent& content, ToolHost& host, QWidget* parent = nullptr);

    // The model this view was built for: the window builds a new view when the tab's model changes.
    const std::shared_ptr<QObject>& model() const { return m_model; }
    // The chosen view.
    QWidget* view() const { return m_view; }

private:
    QWidget* makeView(ToolHost& host);

    std::shared_ptr<QObject> m_model;
    QWidget* m_view = nullptr;
};

} // namespace orvek
