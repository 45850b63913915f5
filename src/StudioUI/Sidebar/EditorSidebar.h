#pragma once
// The editor window's left sidebar: a header with the pane's title, the explorer's buttons and the
// options menu; a switch between the panes; and the pane shown — the object explorer, the files
// pane or the query history. The shown pane lives in EditorSidebarPane (the user defaults key
// "editorSidebarPane"); explorer commands go out through the StudioNavigator.

#include "StudioUI/Sidebar/ObjectExplorerView.h"

#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QToolButton;

namespace orvek {

class EditorSidebarPane;
class FilesHub;
class PaneLayout;
class PaneOptionsMenu;

struct EditorSidebarContext {
    // The explorer's context: editor (whose history the History pane shows), explorer model, saved
    // connections, navigator, and the requests (the History pane's texts go in through them too)…
    ObjectExplorerContext explorer;
    PaneLayout* panes = nullptr;       // may be null: the pin items and the hide button do nothing
    EditorSidebarPane* pane = nullptr; // required
    // The window's Files pane state (its file tree and commands); none: the Files page stays empty.
    FilesHub* files = nullptr;
};

class EditorSidebar : public QWidget {
    Q_OBJECT
public:
    explicit EditorSidebar(EditorSidebarContext context, QWidget* parent = nullptr);

    // The title of the shown pane from ExplorerStrip::names, "Object Explorer" for an unknown one.
    QString title() const;
    static QString title(const QString& pane);

    QLabel* titleLabel() const { return m_title; }
    QLabel* autoHideMarker() const { return m_autoHide; }
    QList<QToolButton*> explorerButtons() const;
    PaneOptionsMenu* optionsMenu() const { return m_options; }
    QToolButton* hideButton() const { return m_hide; }
    QButtonGroup* switcher() const { return m_switch; }
    // The explorer pane while it is shown, else null.
    ObjectExplorerView* explorerView() const { return m_explorerView; }
    QWidget* content() const { return m_content; }

    void fillOptions(QMenu* menu);

protected:
    void changeEvent(QEvent* event) override;

private:
    void showPane();
    void updateHeader();
    bool showsExplorer() const;

    EditorSidebarContext m_context;
    QLabel* m_title = nullptr;
    QLabel* m_autoHide = nullptr;
    QToolButton* m_locate = nullptr;
    QToolButton* m_expand = nullptr;
    QToolButton* m_collapse = nullptr;
    PaneOptionsMenu* m_options = nullptr;
    QToolButton* m_hide = nullptr;
    QButtonGroup* m_switch = nullptr;
    QWidget* m_contentHost = nullptr;
    QPointer<QWidget> m_content;
    QPointer<ObjectExplorerView> m_explorerView;
};

} // namespace orvek
