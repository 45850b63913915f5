#include "StudioUI/Editor/EditorTabView.h"

#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "StudioUI/Editor/DialectBanner.h"
#include "StudioUI/Editor/EditorAlerts.h"
#include "StudioUI/Editor/EditorDialect.h"
#include "StudioUI/Editor/EditorHub.h"
#include "StudioUI/Editor/EditorValidation.h"
#include "StudioUI/Editor/PlanTxActions.h"
#include "StudioUI/Editor/ResultsPane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The orange strip of a file changed on disk while the tab had edits.
class ConflictBanner : public QWidget {
public:
    ConflictBanner(EditorHub& hub, EditorTabModel& tab, QWidget* parent)
        : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(8);
        auto* icon = new QLabel(this);
        icon->setPixmap(
            QIcon::fromTheme(u"dialog-warning"_s, style()->standardIcon(QStyle::SP_MessageBoxWarning))
                .pixmap(16, 16));
        row->addWidget(icon);
        auto* text = new QLabel(
            u"\u201C"_s + tab.title() + u"\u201D changed on disk while you were editing it."_s, this);
        row->addWidget(text);
        row->addStretch(1);
        auto* reload = new QPushButton(u"Reload from Disk"_s, this);
        auto* keep = new QPushButton(u"Keep My Version"_s, this);
        row->addWidget(reload);
        row->addWidget(keep);
        QPointer<EditorHub> weakHub(&hub);
        QPointer<EditorTabModel> weakTab(&tab);
        connect(reload, &QPushButton::clicked, this, [weakHub, weakTab] {
            if (weakHub && weakTab) reloadTask(weakHub, weakTab);
        });
        connect(keep, &QPushButton::clicked, this, [weakHub, weakTab] {
            if (weakHub && weakTab) weakHub->model().keepMine(*weakTab);
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(255, 149, 0, 31));
    }

private:
    static QCoro::Task<> reloadTask(QPointer<EditorHub> hub, QPointer<EditorTabModel> tab) {
        const QString title = tab->title();
        QCoro::Task<FileTabResult> reloading = hub->model().reloadFromDisk(*tab);
        const FileTabResult result = co_await std::move(reloading);
        if (result || !hub) co_return;
        EditorAlerts::warn(u"Couldn't reload \u201C"_s + title + u"\u201D"_s, result.error().text,
                           hub->window());
    }
};

QLabel* centredNote(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setMinimumHeight(120);
    return label;
}

} // namespace

EditorTabView::EditorTabView(EditorHub& hub, EditorTabModel& tab,
                             std::shared_ptr<SQLEditorController> controller, QWidget* parent)
    : QWidget(parent)
    , m_hub(&hub)
    , m_tab(&tab)
    , m_controller(std::move(controller)) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    build();
    connect(&tab, &EditorTabModel::languageChanged, this, [this] { languageChanged(); });
    connect(&tab, &EditorTabModel::diskChangedChanged, this, [this] {
        if (m_tab) m_conflict->setVisible(m_tab->diskChanged());
    });
    connect(&tab, &EditorTabModel::runModelChanged, this, [this] { rebuildResults(); });
}

EditorTabView::~EditorTabView() {
    // The editor belongs to its controller, which outlives this view.
    if (QWidget* view = m_controller->textView(); view && isAncestorOf(view)) {
        view->hide();
        view->setParent(nullptr);
    }
}

void EditorTabView::build() {
    m_conflict = new ConflictBanner(*m_hub, *m_tab, this);
    m_conflict->setVisible(m_tab->diskChanged());
    m_layout->addWidget(m_conflict);
    m_dialectBanner = new DialectBanner(*m_hub, *m_tab, this);
    m_layout->addWidget(m_dialectBanner);

    m_split = new QSplitter(Qt::Vertical, this);
    m_split->setChildrenCollapsible(false);
    SQLTextView* editor = m_controller->textView();
    editor->setMinimumHeight(140);
    m_split->addWidget(editor);
    editor->show();
    m_layout->addWidget(m_split, 1);
    rebuildResults();
}

void EditorTabView::rebuildResults() {
    if (m_results) {
        m_results->hide();
        m_results->deleteLater();
        m_results = nullptr;
    }
    if (!m_tab || m_tab->language() != EditorLanguage::sql) return;
    QueryRunModel* run = m_tab->runModel();
    if (!run) {
        m_results = centredNote(u"Choose a connection in the toolbar to run queries."_s, m_split);
    } else if (m_hub && m_hub->makeResults) {
        m_results = m_hub->makeResults(*m_tab, *m_controller, m_split);
    } else {
        ResultsPaneInputs inputs;
        inputs.run = run;
        QPointer<SQLEditorController> editor(m_controller.get());
        inputs.onJumpToLine = [editor](int line) {
            if (editor) editor->jump(line);
        };
        QPointer<EditorTabModel> tab(m_tab);
        inputs.onHide = [tab] {
            if (tab) tab->setResultsHidden(true);
        };
        inputs.editing = ResultsPaneEditing{&m_hub->model(), m_tab};
        inputs.onDeclare = [editor](const QString&, std::optional<int>) {
            // Declaring comes with the editor's assists; until then the request only sounds.
            if (editor && editor->beep) editor->beep();
        };
        QPointer<EditorHub> hub(m_hub);
        inputs.onSavePlan = [hub](const PlanDocument& document) {
            if (hub) PlanTxActions::save(*hub, document);
        };
        m_results = new ResultsPane(std::move(inputs), m_split);
    }
    m_results->setMinimumHeight(120);
    m_split->addWidget(m_results);
    m_split->setSizes({340, 260});
}

void EditorTabView::languageChanged() {
    if (!m_tab || !m_hub) return;
    m_controller->setLanguage(m_tab->language());
    m_hub->dialect().textChanged(*m_tab, m_controller->text());
    m_hub->validation().connectionChanged(*m_tab);
    rebuildResults();
}

} // namespace orvek
