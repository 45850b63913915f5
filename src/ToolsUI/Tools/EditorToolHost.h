#pragma once
// The editor window as the host of its tool tabs: every request lands in the window's model, and
// inserted text in the editor of its tab among `editors`.

#include "TextKit/TimeSource.h"
#include "ToolsUI/Tools/ToolHost.h"

#include <memory>

namespace orvek {

class TabEditors;
class ToolTabs;

class EditorToolHost final : public AIChatHost {
public:
    // Both outlive the host.
    EditorToolHost(ToolTabs& model, TabEditors& editors, std::shared_ptr<TimeSource> time)
        : m_model(model)
        , m_editors(editors)
        , m_time(std::move(time)) {}

    ToolTabs& model() const { return m_model; }

    void openScript(const QString& script, const QString& title, std::optional<QUuid> serverID,
                    std::optional<QString> database) override;
    void open(ToolTabContent content) override;
    std::expected<void, ShowPlanError> openPlan(const QString& xml, const QString& title) override;
    bool insert(const QString& text, const QUuid& tabID) override;
    QDateTime now() const override { return m_time->now(); }

private:
    ToolTabs& m_model;
    TabEditors& m_editors;
    std::shared_ptr<TimeSource> m_time;
};

} // namespace orvek
