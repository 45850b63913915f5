/*
 * Lays out the compare tab and ties its controls to the compare model. Clicks and ticks change the
 * model, and its signals come back to follow(), which rereads the state shown around the panes.
 * The texts themselves go to the panes through refresh(), on a new revision while the view is
 * visible and whenever it is shown. The panes belong to the cached editors controller and can move
 * between views of the same tab, so the view takes them on showing and lets go of them before it
 * is destroyed.
 */
#include "StudioUI/Tabs/CompareTabView.h"

#include "AppLogic/Workspace/CompareModel.h"
#include "OrvekUI/Editor/CompareEditors.h"
#include "OrvekUI/Style/Divider.h"
#include "OrvekUI/Style/ExplorerIcons.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// A theme icon with a drawn text fallback; the symbol's name is kept as the accessible name.
void setSymbol(QToolButton* button, const QString& symbol, const QString& theme, const QString& fallback) {
    const QIcon icon = QIcon::fromTheme(theme);
    if (icon.isNull())
        button->setText(fallback);
    else
        button->setIcon(icon);
    button->setAccessibleName(symbol);
}

// Scales the size in points: 10 pt at a factor of 0.85 gives 8.5 pt.
QFont smaller(QFont font, qreal factor) {
    font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

// The notice row's faint background: the secondary text colour at 10 %.
class NoticeRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor tint = palette().color(QPalette::PlaceholderText);
        tint.setAlphaF(0.1);
        painter.fillRect(rect(), tint);
    }
};

} // namespace

QString CompareTabView::countText(int differences) {
    if (differences == 0) return u"No differences"_s;
    if (differences == 1) return u"1 difference"_s;
    return QString::number(differences) + u" differences"_s;
}

// Adds the rows from top to bottom, with the panes last, and connects the signals once the widgets
// exist. It ends with follow() but not refresh(), so the panes get their texts when the view is
// first shown.
CompareTabView::CompareTabView(CompareModel& compare, CompareEditorsController& editors, QWidget* parent)
    : QWidget(parent)
    , m_compare(&compare)
    , m_editors(&editors) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(u"compareHeader"_s);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(10);
    m_count = new QLabel(header);
    m_count->setObjectName(u"compareCount"_s);
    QFont countFont = font();
    countFont.setWeight(QFont::Medium);
    m_count->setFont(countFont);
    row->addWidget(m_count);
    auto* stepping = new QWidget(header);
    auto* steps = new QHBoxLayout(stepping);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(0);
    m_previous = new QToolButton(stepping);
    setSymbol(m_previous, u"chevron.up"_s, u"go-up"_s, u"\u25B2"_s);
    m_previous->setToolTip(u"Previous difference"_s);
    m_next = new QToolButton(stepping);
    setSymbol(m_next, u"chevron.down"_s, u"go-down"_s, u"\u25BC"_s);
    m_next->setToolTip(u"Next difference"_s);
    steps->addWidget(m_previous);
    steps->addWidget(m_next);
    row->addWidget(stepping);
    m_swap = new QToolButton(header);
    m_swap->setText(u"Swap Sides"_s);
    m_swap->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_swap->setIcon(QIcon::fromTheme(u"object-flip-horizontal"_s));
    m_swap->setAccessibleName(u"arrow.left.arrow.right"_s);
    row->addWidget(m_swap);
    row->addStretch(1);
    m_ignoreWhitespace = new QCheckBox(u"Ignore whitespace"_s, header);
    m_ignoreCase = new QCheckBox(u"Ignore case"_s, header);
    row->addWidget(m_ignoreWhitespace);
    row->addWidget(m_ignoreCase);
    column->addWidget(header);

    m_noticeRow = new NoticeRow(this);
    m_noticeRow->setObjectName(u"compareNotice"_s);
    auto* noticeLine = new QHBoxLayout(m_noticeRow);
    noticeLine->setContentsMargins(10, 4, 10, 4);
    noticeLine->setSpacing(6);
    auto* info = new QLabel(m_noticeRow);
    info->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(14, 14));
    info->setAccessibleName(u"info.circle"_s);
    m_notice = new QLabel(m_noticeRow);
    noticeLine->addWidget(info);
    noticeLine->addWidget(m_notice);
    noticeLine->addStretch(1);
    column->addWidget(m_noticeRow);
    column->addWidget(Divider::plain(this, QFrame::HLine));

    auto* sides = new QWidget(this);
    auto* sideRow = new QHBoxLayout(sides);
    sideRow->setContentsMargins(0, 3, 0, 3);
    sideRow->setSpacing(0);
    // The labels are passed as references to the member pointers, so one lambda fills both the
    // left and the right pair. The stretches before and after keep the icon and title centred in
    // their half.
    auto side = [this, sides](QLabel*& icon, QLabel*& title) {
        auto* box = new QWidget(sides);
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        line->addStretch(1);
        icon = new QLabel(box);
        icon->setForegroundRole(QPalette::PlaceholderText);
        title = new QLabel(box);
        title->setFont(smaller(font(), 0.85));
        line->addWidget(icon);
        line->addWidget(title);
        line->addStretch(1);
        return box;
    };
    sideRow->addWidget(side(m_leftIcon, m_leftTitle), 1);
    QFrame* middle = Divider::plain(sides, QFrame::VLine);
    middle->setFixedHeight(14);
    sideRow->addWidget(middle);
    sideRow->addWidget(side(m_rightIcon, m_rightTitle), 1);
    column->addWidget(sides);
    column->addWidget(Divider::plain(this, QFrame::HLine));

    // Reparenting takes the panes away from another view that may still hold them; that view takes
    // them back in its showEvent.
    m_panes = editors.view();
    m_panes->setParent(this);
    column->addWidget(m_panes, 1);

    connect(m_previous, &QToolButton::clicked, this, [this] {
        if (!m_compare) return;
        // Without a difference to step to, the model returns nothing and the panes stay where they
        // are.
        if (const auto hunk = m_compare->previousDifference()) m_editors->reveal(*hunk);
    });
    connect(m_next, &QToolButton::clicked, this, [this] {
        if (!m_compare) return;
        if (const auto hunk = m_compare->nextDifference()) m_editors->reveal(*hunk);
    });
    // Nothing is redrawn here: the new titles and texts arrive through the model's signals.
    connect(m_swap, &QToolButton::clicked, this, [this] {
        if (m_compare) m_compare->swapSides();
    });
    // The current options are copied and one field changed, so the other choice survives: with
    // "Ignore case" already on, ticking this box sends both as true.
    connect(m_ignoreWhitespace, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_compare) return;
        TextDiff::Options options = m_compare->options();
        options.ignoreWhitespace = on;
        m_compare->setOptions(options);
    });
    connect(m_ignoreCase, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_compare) return;
        TextDiff::Options options = m_compare->options();
        options.ignoreCase = on;
        m_compare->setOptions(options);
    });
    // follow() rereads everything it shows, so several of these signals for one change do no harm.
    // They leave the panes alone.
    for (auto signal : {&CompareModel::leftChanged, &CompareModel::rightChanged,
                        &CompareModel::optionsChanged, &CompareModel::diffChanged})
        connect(&compare, signal, this, [this] { follow(); });
    // The panes follow a new revision only; a hidden view catches up when shown.
    connect(&compare, &CompareModel::revisionChanged, this, [this] {
        follow();
        if (isVisible()) refresh();
    });
    follow();
}

// The parent check matters when another view has taken the panes over: they are then that view's
// children and must stay there. Otherwise they are detached, since QWidget deletes its remaining
// children.
CompareTabView::~CompareTabView() {
    // The panes belong to the cached controller, which outlives this view.
    if (m_panes && m_panes->parentWidget() == this) m_panes->setParent(nullptr);
}

void CompareTabView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Taken back when another view of the same tab had them (a move between groups).
    if (m_panes && m_panes->parentWidget() != this) {
        m_panes->setParent(this);
        // The layout dropped the panes when they changed parent, so they are added anew. They were
        // the last row in the constructor, so appending puts them back in the same place, with the
        // same stretch.
        static_cast<QVBoxLayout*>(layout())->addWidget(m_panes, 1);
        // Changing the parent hides a widget, and this view is already being shown, so the panes
        // need their own show().
        m_panes->show();
    }
    // Covers revisions that arrived while the view was hidden; it also runs when nothing has
    // changed.
    refresh();
}

// Hands over both texts, the diff, the language and the options together, so the panes get them
// from the same state of the model. The counter goes up only when there is a model to read.
void CompareTabView::refresh() {
    if (!m_compare) return;
    ++m_refreshes;
    m_editors->show(m_compare->left().text, m_compare->right().text, m_compare->diff(), m_compare->language(),
                    m_compare->options());
}

// Tries the pictures in order: the theme icon, then the bundled drawing for a side without a
// source tab, then the text ">_". Setting a pixmap or a text on a QLabel replaces what it held, so
// after a swap nothing of the other side's symbol is left.
void CompareTabView::showSide(const CompareSide& side, QLabel* icon, QLabel* title) {
    const bool fixed = !side.sourceID.has_value();
    icon->setAccessibleName(fixed ? u"doc.on.clipboard"_s : u"terminal"_s);
    icon->setPixmap(QIcon::fromTheme(fixed ? u"edit-paste"_s : u"utilities-terminal"_s).pixmap(12, 12));
    // Without a theme icon: the bundled clipboard drawing (an emoji would draw as a box).
    if (icon->pixmap().isNull() && fixed)
        icon->setPixmap(ExplorerIcons::tinted(u"doc.on.clipboard"_s,
                                              icon->palette().color(icon->foregroundRole()), 12,
                                              icon->devicePixelRatioF()));
    if (icon->pixmap().isNull()) icon->setText(u">_"_s);
    // A side titled "Query 1" whose source is closed reads "Query 1 (closed)".
    title->setText(side.title + (side.isClosed ? u" (closed)"_s : QString()));
}

// Brings the header, notice and side titles in line with the model. It can be called at any time,
// as it sets values and adds nothing.
void CompareTabView::follow() {
    if (!m_compare) return;
    const int differences = int(m_compare->diff().differenceCount());
    m_count->setText(countText(differences));
    // The parent is the small box around both stepping buttons, so one call turns the pair on or
    // off.
    m_previous->parentWidget()->setEnabled(differences > 0);
    {
        // setChecked would otherwise emit toggled and send the options straight back to the model.
        // The inner scope ends the blocking before the rest runs, so later clicks are heard again.
        const QSignalBlocker a(m_ignoreWhitespace), b(m_ignoreCase);
        m_ignoreWhitespace->setChecked(m_compare->options().ignoreWhitespace);
        m_ignoreCase->setChecked(m_compare->options().ignoreCase);
    }
    const auto notice = m_compare->notice();
    // Without a notice the whole row is hidden and its old text is left in the label.
    m_noticeRow->setVisible(notice.has_value());
    if (notice) m_notice->setText(*notice + u"; showing the last text it had."_s);
    showSide(m_compare->left(), m_leftIcon, m_leftTitle);
    showSide(m_compare->right(), m_rightIcon, m_rightTitle);
}

} // namespace orvek
