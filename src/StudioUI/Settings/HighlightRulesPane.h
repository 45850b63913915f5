#pragma once
// The Highlighting tab: the ordered rules that tint trace rows. Every change (each keystroke, menu
// choice, add, remove, move or restore) that alters the list saves it at once, and open trace
// windows recolour; nothing is written on showing, nor for a change that leaves the list as it was.

#include "AppLogic/Trace/HighlightRules.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QVBoxLayout;

namespace orvek {

class RowConditionEditor;
class UserDefaults;

class HighlightRulesPane : public QWidget {
    Q_OBJECT
public:
    // Reads the rules once, now.
    explicit HighlightRulesPane(UserDefaults& defaults, QWidget* parent = nullptr);

    const std::vector<HighlightRule>& rules() const { return m_rules; }
    void addRule();
    void removeRule(const QUuid& id);
    void restoreDefaults();
    // A drag of rows: the offsets before the move; `destination` the count means the end.
    void moveRules(const QList<int>& sources, int destination);

    // The editor and colour menu of the row at `index`.
    RowConditionEditor* conditionEditor(int index) const;
    QComboBox* colorMenu(int index) const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setRules(std::vector<HighlightRule> rules, bool rebuild);
    void rebuildRows();
    int dropOffset(int y) const;

    UserDefaults& m_defaults;
    std::vector<HighlightRule> m_rules;
    QWidget* m_rowsHost = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    std::vector<QWidget*> m_rows;
};

} // namespace orvek
