#pragma once
// The one-line banner of a query tab whose text looks like another SQL dialect: says the T-SQL
// checks are off, offers to check as T-SQL anyway, or hides itself with the checks staying off.

#include "StudioUI/Hubs/EditorHub.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace orvek {

class EditorTabModel;

class DialectBanner : public QWidget {
    Q_OBJECT
public:
    DialectBanner(EditorHub& hub, EditorTabModel& tab, QWidget* parent = nullptr);

    // Shown for an SQL tab whose dialect state shows the banner.
    static bool wanted(const EditorTabModel& tab);

    QLabel* text() const { return m_text; }
    QPushButton* checkAnyway() const { return m_check; }
    QToolButton* hide() const { return m_close; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QPointer<EditorHub> m_hub;
    QPointer<EditorTabModel> m_tab;
    QLabel* m_text = nullptr;
    QPushButton* m_check = nullptr;
    QToolButton* m_close = nullptr;
};

} // namespace orvek
