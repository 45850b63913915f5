#include "StudioUI/Editor/EditorGroupsArea.h"

#include "AppLogic/Workspace/EditorWindowModel.h"
#include "StudioUI/Editor/EditorHub.h"
#include "StudioUI/Editor/EditorMirrors.h"
#include "StudioUI/Editor/EditorTabView.h"
#include "StudioUI/Editor/TabStrip.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The 2-pixel accent line over the focused group's strip.
class FocusBar : public QWidget {
public:
    explicit FocusBar(QWidget* parent)
        : QWidget(parent) {
        setFixedHeight(2);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Highlight);
    }
};

} // namespace

EditorGroupView::EditorGroupView(EditorHub& hub, int group, QWidget* parent)
    : QWidget(parent)
    , m_hub(hub)
    , m_group(group) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_focusBar = new FocusBar(this);
    m_layout->addWidget(m_focusBar);
    m_strip = new TabStrip(hub, group, this);
    m_layout->addWidget(m_strip);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    m_layout->addWidget(divider);

    EditorWindowModel& model = hub.model();
    for (auto signal : {&EditorWindowModel::groupsChanged, &EditorWindowModel::selectedTabIDChanged,
                        &EditorWindowModel::tabsChanged, &EditorWindowModel::focusedGroupChanged})
        connect(&model, signal, this, [this] { update(); });
    update();
}

QString EditorGroupView::identity(EditorHub& hub, int group, const EditorTabModel* tab) {
    if (!tab) return {};
    QString id = QString::number(group) + u'-' + tab->id().toString(QUuid::WithoutBraces).toUpper();
    const bool query = !tab->browser() && !tab->planDocument() && !tab->compare() && tab->kind().isQuery();
    if (query) id += (group == 1 && hub.model().isInBothGroups(*tab)) ? u"-true"_s : u"-false"_s;
    return id;
}

void EditorGroupView::update() {
    EditorWindowModel& model = m_hub.model();
    m_focusBar->setVisible(model.isSplit() && model.focusedGroup() == m_group);
    EditorTabModel* tab = m_group < model.groupCount() ? model.selectedTabInGroup(m_group) : nullptr;
    const QString identity = EditorGroupView::identity(m_hub, m_group, tab);
    if (m_built && identity == m_identity) return;
    m_built = true;
    m_identity = identity;
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
        delete m_content;
        m_content = nullptr;
    }
    m_content = makeContent(tab);
    m_layout->addWidget(m_content, 1);
}

QWidget* EditorGroupView::makeContent(EditorTabModel* tab) {
    if (!tab) return placeholder();
    // The tab's own models first, then its kind; kinds whose views this window doesn't have yet show
    // the placeholder.
    if (tab->browser() || tab->planDocument() || tab->compare()) return placeholder();
    if (tab->kind().isQuery())
        return new EditorTabView(m_hub, *tab, m_hub.mirrors().controller(*tab, m_group), this);
    return placeholder();
}

QWidget* EditorGroupView::placeholder() {
    auto* box = new QWidget(this);
    auto* stack = new QVBoxLayout(box);
    stack->setSpacing(12);
    stack->addStretch(1);
    auto* note = new QLabel(u"No query tabs open."_s, box);
    note->setForegroundRole(QPalette::PlaceholderText);
    note->setAlignment(Qt::AlignCenter);
    stack->addWidget(note);
    auto* button = new QPushButton(u"New Query"_s, box);
    button->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    button->setToolTip(u"New Query (Ctrl+T)"_s);
    stack->addWidget(button, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    connect(button, &QPushButton::clicked, this, [this] {
        EditorWindowModel& model = m_hub.model();
        model.focus(m_group);
        const auto saved = model.connections();
        model.newTab(saved.empty() ? std::nullopt : std::optional<QUuid>(saved.front().id), std::nullopt,
                     QString());
    });
    return box;
}

EditorGroupsArea::EditorGroupsArea(EditorHub& hub, QWidget* parent)
    : QWidget(parent)
    , m_hub(hub) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    EditorWindowModel& model = hub.model();
    connect(&model, &EditorWindowModel::groupsChanged, this, [this] {
        layoutGroups();
        m_hub.mirrors().prune();
    });
    connect(&model, &EditorWindowModel::splitOrientationChanged, this, [this] { layoutGroups(); });
    layoutGroups();
}

EditorGroupView* EditorGroupsArea::groupView(int group) const {
    return group >= 0 && group < 2 ? m_groups[group].data() : nullptr;
}

void EditorGroupsArea::layoutGroups() {
    const EditorWindowModel& model = m_hub.model();
    const int count = model.isSplit() ? 2 : 1;
    const bool down = model.splitOrientation() == SplitOrientation::down;
    if (count == m_shownCount && (count == 1 || down == m_shownSplitDown)) return;
    m_shownCount = count;
    m_shownSplitDown = down;
    if (m_splitter) {
        delete m_splitter;
        m_splitter = nullptr;
    }
    for (auto& g : m_groups)
        delete g.data();
    if (count == 1) {
        m_groups[0] = new EditorGroupView(m_hub, 0, this);
        m_layout->addWidget(m_groups[0]);
        return;
    }
    m_splitter = new QSplitter(down ? Qt::Vertical : Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    for (int g = 0; g < 2; ++g) {
        m_groups[g] = new EditorGroupView(m_hub, g, m_splitter);
        if (down)
            m_groups[g]->setMinimumHeight(minimumGroupHeight);
        else
            m_groups[g]->setMinimumWidth(minimumGroupWidth);
        m_splitter->addWidget(m_groups[g]);
    }
    m_layout->addWidget(m_splitter);
}

} // namespace orvek
