#pragma once
// The view of an ER diagram tab: a header (counts, the depth of a diagram centred on one table, the
// zoom group, "Reset Layout", "Export", reload) over the diagram area, which shows the tab's scroll
// area with the loading, failed and empty states laid over it. The diagram model's signals push
// every change into the canvas and the header; the canvas's callbacks go back to the model and to
// the per-table menu. The scroll area belongs to the host's registry: the view borrows it and hands
// it back before it dies. Every failed action of the tab ends in one alert, "Couldn't do that".

#include "AppLogic/DataTools/ERDiagramModel.h"
#include "OrvekUI/Diagrams/ERDiagramController.h"
#include "SQLKit/DataEdit/DBObjectName.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace orvek {

class EditorTabModel;
class ERDiagramHost;

class ERDiagramTabView : public QWidget {
    Q_OBJECT
public:
    ERDiagramTabView(ERDiagramHost& host, ERDiagramModel& diagram, EditorTabModel& tab,
                     ERDiagramController* controller, QWidget* parent = nullptr);
    ~ERDiagramTabView() override;

    ERDiagramModel* diagram() const { return m_diagram; }
    EditorTabModel* tab() const;
    ERDiagramController* controller() const { return m_controller; }
    int zoomPercent() const { return m_zoomPercent; }
    const std::optional<QString>& actionError() const { return m_actionError; }
    // Shows the alert while a text is set; closing it clears the text.
    void setActionError(std::optional<QString> text);

    // The diagram's table as the actions name it; none when the diagram doesn't hold it.
    std::optional<DBObjectName> object(const QString& table) const;
    // The table's menu, popped up by the caller and deleted when it closes: the two server actions,
    // and unless `isShort` the dependency sheet, a new diagram of the table and the column toggle.
    // None when the diagram doesn't hold the table.
    QMenu* tableMenu(const QString& table, bool isShort);
    // The table's CREATE script in a new, unrun query tab named after the table.
    void scriptCreate(DBObjectName object);
    // The table in a new data browser tab.
    void openData(DBObjectName object);
    // Asks where to save the whole diagram as PNG (or SVG) and writes it.
    void exportDiagram(bool png);

    QLabel* counts() const { return m_counts; }
    QSpinBox* depth() const { return m_depth; }
    QToolButton* zoomOutButton() const { return m_zoomOut; }
    QToolButton* zoomButton() const { return m_zoomFit; }
    QToolButton* zoomInButton() const { return m_zoomIn; }
    QToolButton* resetButton() const { return m_reset; }
    QToolButton* exportButton() const { return m_export; }
    QToolButton* reloadButton() const { return m_reload; }
    QWidget* loadingOverlay() const { return m_loading; }
    QWidget* errorOverlay() const { return m_errorBox; }
    QLabel* errorText() const { return m_errorText; }
    QPushButton* tryAgainButton() const { return m_tryAgain; }
    QLabel* emptyOverlay() const { return m_empty; }

    // The file name an export offers: the database, " ER diagram." and the extension, as one name.
    static QString exportName(const QString& database, bool png);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeArea();
    void install();
    void start();
    void reload();
    void pushState();
    void refreshChrome();
    void refreshZoom();
    void refreshIcons();
    void showActionError(QString text);

    ERDiagramHost& m_host;
    QPointer<ERDiagramModel> m_diagram;
    QPointer<EditorTabModel> m_tab;
    QPointer<ERDiagramController> m_controller;
    QWidget* m_area = nullptr;
    int m_zoomPercent = 100;
    std::optional<QString> m_actionError;

    QLabel* m_counts = nullptr;
    QSpinBox* m_depth = nullptr;
    QToolButton* m_zoomOut = nullptr;
    QToolButton* m_zoomFit = nullptr;
    QToolButton* m_zoomIn = nullptr;
    QToolButton* m_reset = nullptr;
    QToolButton* m_export = nullptr;
    QToolButton* m_reload = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_errorBox = nullptr;
    QLabel* m_errorIcon = nullptr;
    QLabel* m_errorText = nullptr;
    QPushButton* m_tryAgain = nullptr;
    QLabel* m_empty = nullptr;
};

} // namespace orvek
