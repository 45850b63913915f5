/*
 * Shows an analysis report as a flat list of group titles and findings, with a summary, a filter
 * button for each severity and a CSV copy. A changed report or filter leads to rebuild(), which
 * groups the report by the shown severities, resets the list model, restores the selection by
 * finding id and refreshes the header. The delegate paints rows straight from the model's findings
 * and works out columns, heights and tips from one set of widths. A double click starts a
 * coroutine that finds or opens the finding's tab and selects its range there.
 */
#include "StudioUI/Analysis/ProblemsTabView.h"

#include "AppLogic/ProblemsTab/ProblemsTabModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/TabOpener.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLTheme.h"
#include "OrvekUI/Modal/Modal.h"
#include "OrvekUI/Style/Divider.h"
#include "SQLKit/Analysis/CodeAnalyzer.h"
#include "StudioUI/Hubs/EditorControllers.h"
#include "StudioUI/Hubs/EditorHub.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

using Severity = SQLDiagnostic::Severity;

constexpr Severity problemSeverities[] = {Severity::error, Severity::warning, Severity::info};

// The result indexes m_filters as well as the numbers and words in updateHeader(), so all three
// must keep the order error, warning, info. The return after the switch takes in a value outside
// the enumerators.
int severityIndex(Severity severity) {
    switch (severity) {
    case Severity::error:
        return 0;
    case Severity::warning:
        return 1;
    case Severity::info:
        return 2;
    }
    return 1;
}

QFont calloutFont(const QFont& base) {
    QFont font = base;
    // A font sized in pixels has a point size of -1 and is left at its own size.
    if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * 0.92);
    return font;
}

QFont monoCalloutFont(const QFont& base) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (base.pointSizeF() > 0) font.setPointSizeF(base.pointSizeF() * 0.92);
    return font;
}

// The widths of a finding's columns and the space between them.
constexpr int rowMargin = 8;
// areas() places the columns with these widths and messageLeft() adds them up again, so a new or
// moved column has to be changed in both.
constexpr int rowSpacing = 10;
constexpr int iconSize = 14;
constexpr int titleWidth = 180;
constexpr int positionWidth = 60;
constexpr int ruleWidth = 70;
constexpr int rowPadding = 3;

} // namespace

// The rows of the list: each group's title, then its findings.
class ProblemsListModel : public QAbstractListModel {
public:
    static constexpr int problemRole = Qt::UserRole + 1;

    // A row holds indexes into m_groups rather than pointers; problem() turns them back into the
    // finding.
    struct Row {
        int group = 0;
        int problem = -1; // -1: the group's title
    };

    explicit ProblemsListModel(QObject* parent)
        : QAbstractListModel(parent) {}

    // Flattens the groups into rows. Two groups with 2 and 1 findings give five rows: {0,-1},
    // {0,0}, {0,1}, {1,-1}, {1,0}. All of it happens between beginResetModel() and
    // endResetModel(), so the view never reads rows that point into the old groups.
    void reset(std::vector<AnalysisReportGroup> groups) {
        beginResetModel();
        m_groups = std::move(groups);
        m_titles.clear();
        m_rows.clear();
        // The cached row numbers belong to the old rows; emptying the cache makes the next rowOf()
        // build it again.
        m_rowOf.clear();
        size_t total = 0;
        for (const auto& group : m_groups)
            total += group.problems.size() + 1;
        m_rows.reserve(total);
        for (int g = 0; g < int(m_groups.size()); ++g) {
            m_titles.push_back(ProblemsTabView::groupTitle(m_groups[size_t(g)]));
            m_rows.push_back({g, -1});
            const auto& problems = m_groups[size_t(g)].problems;
            for (int p = 0; p < int(problems.size()); ++p)
                m_rows.push_back({g, p});
        }
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    const Row& row(int index) const { return m_rows[size_t(index)]; }
    const QString& title(int group) const { return m_titles[size_t(group)]; }
    // Gives null for a group's title and for a row out of range, which is how the delegate and the
    // view tell titles from findings. The pointer goes into m_groups and is good only until the
    // next reset().
    const AnalysisProblem* problem(int index) const {
        if (index < 0 || index >= int(m_rows.size())) return nullptr;
        const Row& r = m_rows[size_t(index)];
        return r.problem < 0 ? nullptr : &m_groups[size_t(r.group)].problems[size_t(r.problem)];
    }
    std::optional<int> rowOf(const QUuid& id) const {
        // Built on first use: most reports are read, not searched.
        if (m_rowOf.isEmpty() && !m_rows.empty()) {
            m_rowOf.reserve(qsizetype(m_rows.size()));
            for (int row = 0; row < int(m_rows.size()); ++row)
                if (const AnalysisProblem* p = problem(row)) m_rowOf.insert(p->id, row);
        }
        // An id that the current filter leaves out has no row and gives nullopt.
        const auto it = m_rowOf.find(id);
        return it == m_rowOf.end() ? std::nullopt : std::optional<int>(*it);
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const Row& r = m_rows[size_t(index.row())];
        const AnalysisProblem* p = problem(index.row());
        if (role == Qt::DisplayRole) {
            // The delegate doesn't paint this text; it is what rowText() returns. A finding's
            // fields are joined by tabs, with line and column as in 12:5.
            if (!p) return m_titles[size_t(r.group)];
            return p->title + u'\t' + QString::number(p->line) + u':' + QString::number(p->column) + u'\t' +
                   p->ruleID + u'\t' + p->message;
        }
        if (role == problemRole && p) return p->id;
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        // Titles stay enabled but can't be selected, so a click on one selects no finding.
        return problem(index.row()) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
    }

private:
    std::vector<AnalysisReportGroup> m_groups;
    std::vector<QString> m_titles;
    std::vector<Row> m_rows;
    mutable QHash<QUuid, int> m_rowOf;
};

namespace {

// Draws a group's title in bold, and a finding as its severity symbol, title, line and column,
// rule and message (at most two lines), each with its own tip.
class ProblemRowDelegate : public QStyledItemDelegate {
public:
    ProblemRowDelegate(ProblemsListModel& model, QTreeView& view)
        : QStyledItemDelegate(&view)
        , m_model(model)
        , m_view(view) {}

    // The height follows from the line count alone: with a line spacing of 16, a one-line finding
    // takes 16 + 6 + 2 = 24 pixels and a two-line one 40. paint() calls messageLines() too, so its
    // choice of layout matches the height given here.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QFontMetrics fm(option.font);
        const AnalysisProblem* p = m_model.problem(index.row());
        if (!p) return {option.rect.width(), QFontMetrics(calloutFont(option.font)).height() + 10};
        const int lines = messageLines(*p, option.font);
        return {option.rect.width(), fm.lineSpacing() * lines + 2 * rowPadding + 2};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        opt.text.clear();
        // The style draws only the row's background, such as the selection; symbol and texts are
        // placed by hand below.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        const bool selected = opt.state & QStyle::State_Selected;
        const QPalette& palette = opt.palette;
        const QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        // On a selected row the muted colour gives way to the highlighted text colour, so that it
        // stays readable on the highlight.
        const QColor secondary = selected ? text : palette.color(QPalette::PlaceholderText);
        painter->save();
        const AnalysisProblem* p = m_model.problem(index.row());
        if (!p) {
            QFont bold = calloutFont(opt.font);
            bold.setBold(true);
            painter->setFont(bold);
            painter->setPen(palette.color(QPalette::WindowText));
            const QRect r = opt.rect.adjusted(rowMargin, 4, -rowMargin, 0);
            painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(bold).elidedText(m_model.title(m_model.row(index.row()).group),
                                                            Qt::ElideRight, r.width()));
            painter->restore();
            return;
        }
        const Areas a = areas(opt.rect);
        const int lines = messageLines(*p, opt.font);
        const QRect line = QRect(opt.rect.left(), opt.rect.top(), opt.rect.width(), opt.rect.height());
        // The symbol.
        const QPixmap icon = ProblemsTabView::severityIcon(p->severity, palette).pixmap(iconSize, iconSize);
        painter->drawPixmap(QPoint(a.icon.left(), line.center().y() - iconSize / 2), icon);
        const QFontMetrics fm(opt.font);
        painter->setFont(opt.font);
        painter->setPen(text);
        // Eliding in the middle keeps both the start and the end of a long title in sight.
        painter->drawText(a.title, Qt::AlignLeft | Qt::AlignVCenter,
                          fm.elidedText(p->title, Qt::ElideMiddle, a.title.width()));
        painter->setPen(secondary);
        painter->drawText(a.position, Qt::AlignRight | Qt::AlignVCenter,
                          QString::number(p->line) + u':' + QString::number(p->column));
        const QFont mono = monoCalloutFont(opt.font);
        painter->setFont(mono);
        painter->drawText(a.rule, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(mono).elidedText(p->ruleID, Qt::ElideRight, a.rule.width()));
        painter->setFont(opt.font);
        painter->setPen(text);
        const QRect message = a.message.adjusted(0, rowPadding, 0, -rowPadding);
        if (lines == 1) {
            painter->drawText(message, Qt::AlignLeft | Qt::AlignVCenter, p->message);
        } else {
            // Two lines at most; the second ends in an ellipsis when the message goes on.
            QTextLayout layout(p->message, opt.font);
            // The layout serves only to find where the first line breaks. If that line takes 40
            // characters, rest is 40: the head is the first 40 characters and the tail everything
            // after them, both trimmed so the space at the break isn't drawn.
            layout.beginLayout();
            QTextLine first = layout.createLine();
            first.setLineWidth(message.width());
            const qsizetype rest = first.textStart() + first.textLength();
            layout.endLayout();
            const QString head = p->message.left(rest).trimmed();
            // The tail is elided as one string, so a message long enough for three or more lines
            // still ends within the second.
            const QString tail =
                fm.elidedText(p->message.mid(rest).trimmed(), Qt::ElideRight, message.width());
            painter->drawText(QRect(message.left(), message.top(), message.width(), fm.lineSpacing()),
                              Qt::AlignLeft | Qt::AlignVCenter, head);
            painter->drawText(
                QRect(message.left(), message.top() + fm.lineSpacing(), message.width(), fm.lineSpacing()),
                Qt::AlignLeft | Qt::AlignVCenter, tail);
        }
        painter->restore();
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString tip = tipAt(option.rect, event->pos(), index.row());
        if (tip.isEmpty()) {
            // An earlier tip is hidden when the pointer moves to a place without one; returning
            // true marks the event as handled.
            QToolTip::hideText();
            return true;
        }
        QToolTip::showText(event->globalPos(), tip, view);
        return true;
    }

    // The tip of a point in a row's rectangle: the severity word over the symbol, the file's path
    // (or the title) over the title, nothing elsewhere.
    QString tipAt(const QRect& rect, QPoint point, int row) const {
        const AnalysisProblem* p = m_model.problem(row);
        if (!p) return {};
        const Areas a = areas(rect);
        if (point.x() >= a.icon.left() && point.x() <= a.icon.right())
            return AnalysisReportGroups::severityName(p->severity);
        // The point's y is replaced by the column's centre, so only its x decides.
        if (a.title.contains(QPoint(point.x(), a.title.center().y()))) return p->fileURL.value_or(p->title);
        return {};
    }

private:
    struct Areas {
        QRect icon, title, position, rule, message;
    };

    // Lays the columns out from left to right. In a row starting at 0 the symbol begins at 8, the
    // title at 32, the position at 222, the rule at 292 and the message at 372, the number
    // messageLeft() gives as well.
    Areas areas(const QRect& rect) const {
        Areas a;
        int x = rect.left() + rowMargin;
        a.icon = QRect(x, rect.top(), iconSize, rect.height());
        x += iconSize + rowSpacing;
        a.title = QRect(x, rect.top(), titleWidth, rect.height());
        x += titleWidth + rowSpacing;
        a.position = QRect(x, rect.top(), positionWidth, rect.height());
        x += positionWidth + rowSpacing;
        a.rule = QRect(x, rect.top(), ruleWidth, rect.height());
        x += ruleWidth + rowSpacing;
        // The message keeps at least 40 pixels in a narrow view, even if it then runs past the
        // right edge.
        a.message = QRect(x, rect.top(), std::max(40, rect.right() - rowMargin - x), rect.height());
        return a;
    }

    int messageLines(const AnalysisProblem& p, const QFont& font) const {
        // The width comes from the viewport, not from a row's rectangle, so sizeHint() and paint()
        // measure against the same value. A viewport of 800 leaves 800 - 372 - 8 = 420 pixels for
        // the message.
        const int width = std::max(40, m_view.viewport()->width() - messageLeft() - rowMargin);
        return QFontMetrics(font).horizontalAdvance(p.message) > width ? 2 : 1;
    }
    static int messageLeft() {
        return rowMargin + iconSize + titleWidth + positionWidth + ruleWidth + 4 * rowSpacing;
    }

    ProblemsListModel& m_model;
    QTreeView& m_view;
};

// Takes the finding by value because the coroutine can be suspended while a file opens, and a
// reset of the model in that time would destroy the original. The hub comes as a QPointer for the
// same reason.
QCoro::Task<> openProblem(QPointer<EditorHub> hub, AnalysisProblem problem, std::optional<QUuid> sourceTab) {
    if (!hub) co_return;
    TabOpener& model = hub->tabOpener();
    EditorTabModel* tab = nullptr;
    // A finding without a file belongs to the text of the tab that was analysed. That tab is
    // looked up by id, and if it has been closed there is nowhere to go but the beep.
    if (!problem.fileURL) {
        if (sourceTab)
            for (EditorTabModel* candidate : model.tabs())
                if (candidate->id() == *sourceTab) {
                    tab = candidate;
                    break;
                }
        if (!tab) {
            Modal::beep();
            co_return;
        }
        model.setSelectedTabID(tab->id());
    } else {
        const auto opened = co_await model.openFile(*problem.fileURL);
        // The hub may have been destroyed during the wait, so it is tested again before anything
        // of it is used.
        if (!hub) co_return;
        if (!opened || !opened->tab) {
            Modal::beep();
            co_return;
        }
        tab = opened->tab;
    }
    const QUuid id = tab->id();
    // The shared pointer keeps this controller alive until the coroutine ends, which matters when
    // existing() finds none and the raw pointer is taken from it.
    std::shared_ptr<SQLEditorController> own = hub->controllers().controller(*tab);
    SQLEditorController* editor = hub->controllers().existing(id);
    if (!editor) editor = own.get();
    if (editor->text().size() < problem.range.end) {
        // The text has changed and no longer reaches the finding: its line instead.
        editor->jump(std::max<qsizetype>(0, problem.line - 1));
        co_return;
    }
    editor->setSelection(problem.range);
    // The focus moves only if the editor has a view in a visible window.
    if (QWidget* view = editor->view(); view && view->window() && view->window()->isVisible())
        view->setFocus(Qt::OtherFocusReason);
}

} // namespace

ProblemsTabView::ProblemsTabView(EditorHub& hub, ProblemsTabModel& problems, QWidget* parent)
    : QWidget(parent)
    , m_hub(hub)
    , m_problems(&problems)
    , m_shown{Severity::error, Severity::warning, Severity::info} {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(12);
    m_summary = new QLabel(header);
    m_summary->setFont(calloutFont(font()));
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_summary);
    row->addStretch(1);
    for (const Severity severity : problemSeverities) {
        auto* button = new QToolButton(header);
        button->setCheckable(true);
        // Checked before the signal is connected, so building the buttons doesn't call setShown()
        // while the list doesn't exist yet.
        button->setChecked(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        connect(button, &QToolButton::toggled, this, [this, severity](bool on) { setShown(severity, on); });
        m_filters[severityIndex(severity)] = button;
        row->addWidget(button);
    }
    m_copy = new QPushButton(u"Copy as CSV"_s, header);
    connect(m_copy, &QPushButton::clicked, this, [this] { copyCSV(); });
    row->addWidget(m_copy);
    stack->addWidget(header);

    stack->addWidget(Divider::plain(this));

    m_body = new QStackedWidget(this);
    m_list = new QTreeView(m_body);
    m_list->setAccessibleName(u"Problems"_s);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setExpandsOnDoubleClick(false);
    // By row: the list then measures only the rows in view, however many findings there are.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_model = new ProblemsListModel(this);
    m_list->setModel(m_model);
    // The view doesn't take ownership of a delegate set this way; the delegate's constructor makes
    // the view its parent, which deletes it.
    m_list->setItemDelegate(new ProblemRowDelegate(*m_model, *m_list));
    connect(m_list, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        // On a group's title problem() is null and the double click does nothing.
        if (const AnalysisProblem* p = m_model->problem(index.row())) open(*p);
    });
    m_body->addWidget(m_list);
    m_empty = new QLabel(m_body);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setForegroundRole(QPalette::PlaceholderText);
    m_body->addWidget(m_empty);
    stack->addWidget(m_body, 1);

    connect(&problems, &ProblemsTabModel::reportChanged, this, [this] { rebuild(); });
    // Shows the report the model holds already; it must come last, as it uses the list, the empty
    // label, the filters and the copy button.
    rebuild();
}

ProblemsTabView::~ProblemsTabView() = default;

// Counts the whole report, whatever the filters show. A cancelled run over 3 files could read "12
// problems in 3 files · 2 skipped (over 2 MB) · cancelled"; the last two parts appear only when
// they apply.
QString ProblemsTabView::summaryText(const AnalysisReport& report) {
    QStringList parts;
    parts << QString::number(report.problems.size()) + u" problems in "_s +
                 QString::number(report.scannedFiles) + (report.scannedFiles == 1 ? u" file"_s : u" files"_s);
    if (!report.skipped.isEmpty())
        parts << QString::number(report.skipped.size()) + u" skipped (over 2 MB)"_s;
    if (report.cancelled) parts << u"cancelled"_s;
    return parts.join(u" \u00b7 "_s);
}

// Findings without a rule id go under "Configuration". Otherwise the title is the id, the
// analyzer's name for it if there is one, and the number of findings in the group.
QString ProblemsTabView::groupTitle(const AnalysisReportGroup& group) {
    QString title;
    if (group.ruleID.isEmpty()) {
        title = u"Configuration"_s;
    } else {
        title = group.ruleID;
        if (const auto name = CodeAnalyzer::title(group.ruleID)) title += u" \u00b7 "_s + *name;
    }
    return title + u" ("_s + QString::number(group.problems.size()) + u')';
}

QColor ProblemsTabView::severityColor(Severity severity, const QPalette& palette) {
    const EditorColors colors = SQLTheme::colors(palette);
    switch (severity) {
    case Severity::error:
        return colors.red;
    case Severity::warning:
        return colors.yellow;
    case Severity::info:
        return palette.color(QPalette::PlaceholderText);
    }
    return colors.yellow;
}

QIcon ProblemsTabView::severityIcon(Severity severity, const QPalette& palette) {
    // Drawn rather than themed: a filled circle with "!", a filled triangle with "!", an outlined
    // circle with "i".
    constexpr int side = 32;
    // Painted at 32 pixels and scaled down by QIcon where a smaller size is asked for, as the
    // delegate does with 14.
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = severityColor(severity, palette);
    const QRectF box(2, 2, side - 4, side - 4);
    QFont mark = QApplication::font();
    mark.setBold(true);
    mark.setPixelSize(20);
    p.setFont(mark);
    switch (severity) {
    case Severity::error:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(box);
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, u"!"_s);
        break;
    case Severity::warning: {
        QPainterPath triangle;
        triangle.moveTo(side / 2.0, 2);
        triangle.lineTo(side - 2, side - 3);
        triangle.lineTo(2, side - 3);
        triangle.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(triangle);
        p.setPen(Qt::black);
        // Moving the top of the box down by 6 lowers its centre from 16 to 19, where the triangle
        // is wide enough for the mark.
        p.drawText(box.adjusted(0, 6, 0, 0), Qt::AlignCenter, u"!"_s);
        break;
    }
    case Severity::info:
        p.setPen(QPen(color, 2.5));
        p.setBrush(Qt::NoBrush);
        // The outline runs from 3 to 29 and its pen reaches 1.25 further out, so the circle comes
        // out about as large as the filled one for errors.
        p.drawEllipse(box.adjusted(1, 1, -1, -1));
        p.setPen(color);
        mark.setFamily(u"serif"_s);
        // The painter holds its own copy of the font, so the new family takes effect only when the
        // font is set again.
        p.setFont(mark);
        p.drawText(box, Qt::AlignCenter, u"i"_s);
        break;
    }
    // Painting has to be finished before the pixmap is handed to the icon.
    p.end();
    return QIcon(pixmap);
}

QToolButton* ProblemsTabView::filter(Severity severity) const {
    return m_filters[severityIndex(severity)];
}

void ProblemsTabView::setShown(Severity severity, bool on) {
    // Ends the loop between filter and button: setChecked() below emits toggled, which calls back
    // here, but m_shown already holds the new state by then. One change therefore rebuilds the
    // list once, whether it began with a click or a call.
    if (m_shown.contains(severity) == on) return;
    if (on)
        m_shown.insert(severity);
    else
        m_shown.remove(severity);
    if (QToolButton* button = filter(severity); button->isChecked() != on) button->setChecked(on);
    rebuild();
}

std::optional<QUuid> ProblemsTabView::selection() const {
    const QModelIndex current = m_list->selectionModel()->currentIndex();
    // An item can be current without being selected, and only a selected finding counts.
    if (!current.isValid() || !m_list->selectionModel()->isSelected(current)) return std::nullopt;
    if (const AnalysisProblem* p = m_model->problem(current.row())) return p->id;
    return std::nullopt;
}

std::optional<int> ProblemsTabView::rowOf(const QUuid& problem) const {
    return m_model->rowOf(problem);
}

QString ProblemsTabView::rowText(int row) const {
    return m_model->data(m_model->index(row), Qt::DisplayRole).toString();
}

void ProblemsTabView::rebuild() {
    if (!m_problems) return;
    // Read before the reset, which clears the view's selection. The id is kept rather than the
    // row, because a filter or a new report moves the rows; a finding no longer listed leaves
    // nothing selected.
    const std::optional<QUuid> selected = selection();
    const AnalysisReport& report = m_problems->report();
    m_model->reset(AnalysisReportGroups::groups(report, m_shown));
    if (selected)
        if (const auto row = m_model->rowOf(*selected)) {
            const QModelIndex index = m_model->index(*row);
            // Makes the row both current and selected, the two conditions selection() tests.
            m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        }
    // Tests the whole report, not the filtered rows: with every filter off the list is shown
    // without rows, and the message isn't, since there are problems.
    if (report.problems.empty()) {
        m_empty->setText(report.cancelled ? u"Cancelled before any problems were found."_s
                                          : u"No problems found."_s);
        m_body->setCurrentWidget(m_empty);
    } else {
        m_body->setCurrentWidget(m_list);
    }
    updateHeader();
}

// Needs the filter buttons and the copy button in place. It runs after each rebuild and on a
// palette change, because the icons are pixmaps with their colours painted in.
void ProblemsTabView::updateHeader() {
    if (!m_problems) return;
    const AnalysisReport& report = m_problems->report();
    m_summary->setText(summaryText(report));
    // Counted over the whole report, so a severity that is switched off still shows its number.
    const AnalysisCounts counts = AnalysisReportGroups::counts(report);
    const qint64 numbers[] = {counts.errors, counts.warnings, counts.infos};
    const QString words[] = {u" errors"_s, u" warnings"_s, u" info"_s};
    for (const Severity severity : problemSeverities) {
        const int i = severityIndex(severity);
        QToolButton* button = m_filters[i];
        button->setText(QString::number(numbers[i]) + words[i]);
        button->setIcon(severityIcon(severity, palette()));
        QPalette colored = palette();
        // The palette is set on the button, not on this widget, so changeEvent() isn't triggered
        // again.
        colored.setColor(QPalette::ButtonText, severityColor(severity, palette()));
        button->setPalette(colored);
    }
    m_copy->setEnabled(!report.problems.empty());
}

void ProblemsTabView::copyCSV() {
    if (!m_problems) return;
    // Gets the same set of severities as the list, so switched-off findings are passed over in the
    // copy too.
    const QString csv = AnalysisReportGroups::csv(m_problems->report(), m_shown);
    QApplication::clipboard()->setText(csv);
}

void ProblemsTabView::open(const AnalysisProblem& problem) {
    if (!m_problems) return;
    // Nothing waits for the returned task. The coroutine works on its own copies and the weak hub
    // pointer and uses nothing of this view, so the tab may close while a file is still opening.
    openProblem(QPointer<EditorHub>(&m_hub), problem, m_problems->report().sourceTabID);
}

void ProblemsTabView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Only the header needs new colours here: the delegate takes its own from the palette of each
    // paint.
    if (event->type() == QEvent::PaletteChange) updateHeader();
}

} // namespace orvek
