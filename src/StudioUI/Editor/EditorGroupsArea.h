#pragma once
// The middle of the editor window: one editor group, or two side by side or stacked when the window
// is split. Each group is its tab strip over the view of its selected tab, chosen by the tab's own
// models first, then its kind. Owns no state: groups, selection, focus and orientation are the
// window model's; editors come from the controller caches, so a rebuilt view keeps its editor.

#include <QPointer>
#include <QString>
#include <QWidget>

class QSplitter;
class QVBoxLayout;

namespace orvek {

class EditorHub;
class EditorTabModel;
class TabStrip;

class EditorGroupView : public QWidget {
    Q_OBJECT
public:
    EditorGroupView(EditorHub& hub, int group, QWidget* parent = nullptr);

    int group() const { return m_group; }
    TabStrip* strip() const { return m_strip; }
    QWidget* focusBar() const { return m_focusBar; }
    QWidget* content() const { return m_content; }
    // The content's identity: group, "-", the tab's identifier, and for query tabs "-" and whether the
    // mirror is shown; empty for the placeholder.
    const QString& identity() const { return m_identity; }

    // The identity the content of a tab in a group carries.
    static QString identity(EditorHub& hub, int group, const EditorTabModel* tab);

private:
    void update();
    QWidget* makeContent(EditorTabModel* tab);
    QWidget* placeholder();

    EditorHub& m_hub;
    int m_group = 0;
    QVBoxLayout* m_layout = nullptr;
    TabStrip* m_strip = nullptr;
    QWidget* m_focusBar = nullptr;
    QWidget* m_content = nullptr;
    QString m_identity;
    bool m_built = false;
};

class EditorGroupsArea : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumGroupWidth = 300;
    static constexpr int minimumGroupHeight = 200;

    explicit EditorGroupsArea(EditorHub& hub, QWidget* parent = nullptr);

    EditorGroupView* groupView(int group) const;
    QSplitter* splitter() const { return m_splitter; }

private:
    void layoutGroups();

    EditorHub& m_hub;
    QVBoxLayout* m_layout = nullptr;
    QSplitter* m_splitter = nullptr;
    QPointer<EditorGroupView> m_groups[2];
    int m_shownCount = 0;
    bool m_shownSplitDown = false;
};

} // namespace orvek
