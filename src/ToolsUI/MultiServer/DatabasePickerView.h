#pragma once
// The databases a script runs on when it runs on several servers: each server with its user
// databases as ticks, All and None per server, a pattern field that ticks every listed database whose
// name matches, and the count of ticks. The picks are the caller's to keep; the view tells each
// change through picksChanged.

#include "Persistence/SavedConnection.h"
#include "ToolsUI/MultiServer/DatabasePicks.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace orvek {

class MultiServerQueryModel;
class ToolLabel;

class DatabasePickerView : public QWidget {
    Q_OBJECT
public:
    DatabasePickerView(MultiServerQueryModel& model, std::vector<SavedConnection> servers,
                       DatabasePicks picks, QWidget* parent = nullptr);

    const DatabasePicks& picks() const { return m_picks; }
    void setServers(std::vector<SavedConnection> servers);
    // Ticks what the patterns match on every server whose list is loaded; removes nothing.
    void tick(const QString& patterns);

    QLineEdit* patternField() const { return m_pattern; }
    QPushButton* tickButton() const { return m_tick; }
    ToolLabel* footer() const { return m_footer; }
    // The tick of a database of a server; none when not shown.
    QCheckBox* checkBox(const QUuid& server, const QString& name) const;
    // The widget of one server's section, by its position.
    QWidget* section(int index) const;

Q_SIGNALS:
    void picksChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void loadLists(bool force);
    void picksEdited();
    void refreshTicks();

    MultiServerQueryModel& m_model;
    std::vector<SavedConnection> m_servers;
    DatabasePicks m_picks;
    QLineEdit* m_pattern = nullptr;
    QPushButton* m_tick = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_sections = nullptr;
    std::vector<QWidget*> m_sectionWidgets;
    std::map<std::pair<QUuid, QString>, QCheckBox*> m_boxes;
    ToolLabel* m_footer = nullptr;
};

} // namespace orvek
