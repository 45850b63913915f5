#include "ToolsUI/IndexMaintenance/IndexMaintenanceView.h"

#include "AppLogic/Tools/IndexMaintenanceModel.h"
#include "OrvekUI/Commands/RowsCopy.h"
#include "OrvekUI/Commands/ViewChord.h"
#include "OrvekUI/Style/Divider.h"
#include "OrvekUI/Style/WrappingRow.h"
#include "ToolsUI/IndexMaintenance/IndexFragmentTableModel.h"
#include "ToolsUI/Tools/BarCellDelegate.h"
#include "ToolsUI/Tools/ToolEmptyState.h"
#include "ToolsUI/Tools/ToolHeader.h"
#include "ToolsUI/Tools/ToolHost.h"
#include "ToolsUI/Tools/ToolLabel.h"
#include "ToolsUI/Tools/ToolLoads.h"

#include <QActionGroup>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QSpinBox* thresholdStepper(const QString& prefix, const QString& suffix, int low, int high, int step,
                           QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setRange(low, high);
    box->setSingleStep(step);
    box->setPrefix(prefix);
    box->setSuffix(suffix);
    box->setGroupSeparatorShown(false);
    box->setKeyboardTracking(false);
    return box;
}

} // namespace

IndexMaintenanceView::IndexMaintenanceView(std::shared_ptr<IndexMaintenanceModel> model, ToolHost& host,
                                           QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_host(host) {
    IndexMaintenanceModel& m = *m_model;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new ToolHeader(m.title(), m.endpoint().serverName, this);
    m_refresh = new QPushButton(u"Refresh"_s, m_header);
    m_script = new QPushButton(u"Script Selected"_s, m_header);
    ViewChord::bind(this, QKeySequence(Qt::CTRL | Qt::Key_Return), m_script);
    m_script->setToolTip(
        u"Opens the maintenance script of the ticked indexes in a new query tab (Ctrl+Return)"_s);
    m_header->addAction(m_refresh);
    m_header->addAction(m_script);
    column->addWidget(m_header);

    // The controls in one line and the summary on the next: side by side they didn't fit a tab of
    // an editor window 1,280 wide, and the layout squeezed the choice of indexes to a cut word.
    auto* controls = new QWidget(this);
    auto* lines = new QVBoxLayout(controls);
    lines->setContentsMargins(12, 0, 12, 8);
    lines->setSpacing(6);
    // Wrapping, so a narrow split group shows each control whole on further lines instead of
    // drawing them over each other.
    auto* row = new WrappingRow(nullptr, 12, 6);
    lines->addLayout(row);
    m_show = new QComboBox(controls);
    m_show->addItem(u"Needing maintenance"_s, int(IndexMaintenanceModel::Show::needingWork));
    m_show->addItem(u"All indexes"_s, int(IndexMaintenanceModel::Show::all));
    m_show->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_show->setSizePolicy(QSizePolicy::Fixed, m_show->sizePolicy().verticalPolicy());
    row->addWidget(m_show);
    m_filter = new QLineEdit(controls);
    m_filter->setPlaceholderText(u"Filter tables and indexes"_s);
    m_filter->setClearButtonEnabled(true);
    // Wide enough for the whole placeholder beside the clear button's room, in any font.
    const int placeholder = m_filter->fontMetrics().horizontalAdvance(m_filter->placeholderText());
    const int whole = placeholder + m_filter->sizeHint().height() + 16;
    m_filter->setMinimumWidth(whole);
    m_filter->setMaximumWidth(std::max(220, whole + 40));
    row->addWidget(m_filter);
    m_reorganize = thresholdStepper(u"Reorganize \u2265 "_s, u"%"_s, 1, 99, 1, controls);
    m_rebuild = thresholdStepper(u"Rebuild \u2265 "_s, u"%"_s, 1, 100, 5, controls);
    m_minimumPages = thresholdStepper(u"Min "_s, u" pages"_s, 0, 1000000, 500, controls);
    row->addWidget(m_reorganize);
    row->addWidget(m_rebuild);
    row->addWidget(m_minimumPages);
    m_optionsButton = new QToolButton(controls);
    m_optionsButton->setText(u"Rebuild options"_s);
    m_optionsButton->setPopupMode(QToolButton::InstantPopup);
    m_options = new QMenu(m_optionsButton);
    using Field = bool IndexRebuildOptions::*;
    const std::pair<QString, Field> toggles[] = {
        {u"ONLINE = ON (Enterprise, Developer, Azure)"_s, &IndexRebuildOptions::online},
        {u"SORT_IN_TEMPDB = ON"_s, &IndexRebuildOptions::sortInTempdb},
        {u"UPDATE STATISTICS after REORGANIZE"_s, &IndexRebuildOptions::updateStatisticsAfterReorganize},
    };
    for (const auto& [title, field] : toggles) {
        QAction* a = m_options->addAction(title);
        a->setCheckable(true);
        connect(a, &QAction::toggled, this, [this, field](bool on) {
            IndexRebuildOptions o = m_model->options();
            o.*field = on;
            m_model->setOptions(o);
        });
    }
    QMenu* maxdop = m_options->addMenu(u"MAXDOP"_s);
    auto* maxdopGroup = new QActionGroup(maxdop);
    for (const int value : {0, 1, 2, 4, 8}) {
        QAction* a = maxdop->addAction(value == 0 ? u"Server default"_s : QString::number(value));
        a->setCheckable(true);
        a->setData(value);
        maxdopGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, value] {
            IndexRebuildOptions o = m_model->options();
            o.maxdop = value;
            m_model->setOptions(o);
        });
    }
    m_optionsButton->setMenu(m_options);
    row->addWidget(m_optionsButton);
    m_summary = new ToolLabel(QString(), ToolLabel::Tone::secondary, controls);
    m_summary->setFont(ToolFonts::caption(font()));
    m_summary->setWordWrap(true);
    lines->addWidget(m_summary);
    column->addWidget(controls);

    column->addWidget(Divider::plain(this));

    m_content = new QStackedWidget(this);
    m_rows = new IndexFragmentTableModel(m, this);
    m_table = new QTableView(m_content);
    m_table->setModel(m_rows);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    // Its rows are chosen by their ticks, as Script Selected takes them: Copy takes the same.
    RowsCopy::enable(*m_table, {.selectedRows = [rows = m_rows] {
        std::vector<QModelIndex> ticked;
        for (int r = 0; r < rows->rowCount(); ++r)
            if (const QModelIndex tick = rows->index(r, IndexFragmentTableModel::tickColumn);
                tick.data(Qt::CheckStateRole) == Qt::Checked)
                ticked.push_back(tick);
        return ticked;
    }});
    m_table->setSortingEnabled(false);
    m_table->verticalHeader()->hide();
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setItemDelegateForColumn(IndexFragmentTableModel::fragmentationColumn,
                                      new BarCellDelegate(m_table));
    QHeaderView* head = m_table->horizontalHeader();
    head->setSectionResizeMode(QHeaderView::Interactive);
    head->setSectionResizeMode(IndexFragmentTableModel::tableColumn, QHeaderView::Stretch);
    head->setSectionResizeMode(IndexFragmentTableModel::indexColumn, QHeaderView::Stretch);
    head->resizeSection(IndexFragmentTableModel::tickColumn, 24);
    head->resizeSection(IndexFragmentTableModel::kindColumn, 110);
    head->resizeSection(IndexFragmentTableModel::fragmentationColumn, 120);
    head->resizeSection(IndexFragmentTableModel::pagesColumn, 80);
    head->resizeSection(IndexFragmentTableModel::actionColumn, 90);
    head->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_content->addWidget(m_table);
    m_empty = new ToolEmptyState(QString(), u"checkmark.seal"_s, m_content);
    m_content->addWidget(m_empty);
    column->addWidget(m_content, 1);

    connect(m_refresh, &QPushButton::clicked, this,
            [this] { ToolLoads::start(m_model, &IndexMaintenanceModel::load); });
    connect(m_script, &QPushButton::clicked, this, &IndexMaintenanceView::scriptSelected);
    connect(m_show, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) m_model->setShow(IndexMaintenanceModel::Show(m_show->itemData(i).toInt()));
    });
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString& t) { m_model->setNameFilter(t); });
    connect(m_reorganize, &QSpinBox::valueChanged, this, [this](int v) {
        IndexMaintenanceThresholds t = m_model->thresholds();
        if (int(std::trunc(t.reorganizeAt)) == v) return;
        t.reorganizeAt = v;
        m_model->setThresholds(t);
    });
    connect(m_rebuild, &QSpinBox::valueChanged, this, [this](int v) {
        IndexMaintenanceThresholds t = m_model->thresholds();
        if (int(std::trunc(t.rebuildAt)) == v) return;
        t.rebuildAt = v;
        m_model->setThresholds(t);
    });
    connect(m_minimumPages, &QSpinBox::valueChanged, this, [this](int v) {
        IndexMaintenanceThresholds t = m_model->thresholds();
        if (t.minimumPages == v) return;
        t.minimumPages = v;
        m_model->setThresholds(t);
    });

    connect(&m, &IndexMaintenanceModel::phaseChanged, this, &IndexMaintenanceView::refresh);
    for (auto signal : {&IndexMaintenanceModel::fragmentsChanged, &IndexMaintenanceModel::thresholdsChanged,
                        &IndexMaintenanceModel::optionsChanged, &IndexMaintenanceModel::showChanged,
                        &IndexMaintenanceModel::nameFilterChanged, &IndexMaintenanceModel::pickedChanged})
        connect(&m, signal, this, &IndexMaintenanceView::refresh);
    refresh();
}

void IndexMaintenanceView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_model->phase().kind == ToolPhase::Case::idle)
        ToolLoads::start(m_model, &IndexMaintenanceModel::load);
}

void IndexMaintenanceView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) m_rows->setPalette(palette());
}

void IndexMaintenanceView::scriptSelected() {
    if (m_model->pickedNeedingWork().empty()) return;
    const DatabaseEndpoint& e = m_model->endpoint();
    m_host.openScript(m_model->script(m_host.now()), u"Index Maintenance: "_s + e.database, e.serverID,
                      e.database);
}

void IndexMaintenanceView::refresh() {
    const IndexMaintenanceModel& m = *m_model;
    m_header->setTitle(m.title());
    m_header->setSubtitle(m.endpoint().serverName);
    m_header->setPhase(m.phase());
    m_refresh->setEnabled(!m.phase().isLoading());
    m_script->setEnabled(!m.pickedNeedingWork().empty());
    {
        const QSignalBlocker a(m_show), b(m_reorganize), c(m_rebuild), d(m_minimumPages);
        m_show->setCurrentIndex(m_show->findData(int(m.show())));
        m_reorganize->setValue(int(std::trunc(m.thresholds().reorganizeAt)));
        m_rebuild->setValue(int(std::trunc(m.thresholds().rebuildAt)));
        m_minimumPages->setValue(int(std::min<std::int64_t>(m.thresholds().minimumPages, 1000000)));
    }
    if (m_filter->text() != m.nameFilter()) {
        const QSignalBlocker quiet(m_filter);
        m_filter->setText(m.nameFilter());
    }
    const IndexRebuildOptions& o = m.options();
    const QList<QAction*> actions = m_options->actions();
    const bool values[] = {o.online, o.sortInTempdb, o.updateStatisticsAfterReorganize};
    for (int i = 0; i < 3 && i < actions.size(); ++i) {
        const QSignalBlocker quiet(actions[i]);
        actions[i]->setChecked(values[i]);
    }
    if (actions.size() > 3 && actions[3]->menu())
        for (QAction* a : actions[3]->menu()->actions())
            a->setChecked(a->data().toInt() == o.maxdop);
    m_summary->setText(m.summary());

    const bool empty = m.phase().kind == ToolPhase::Case::loaded && m_rows->rowCount() == 0;
    if (empty)
        m_empty->setText(m.fragments().empty() ? u"This database has no indexes to measure."_s
                                               : u"No index needs maintenance at these thresholds."_s);
    m_content->setCurrentWidget(empty ? static_cast<QWidget*>(m_empty) : m_table);
}

} // namespace orvek
