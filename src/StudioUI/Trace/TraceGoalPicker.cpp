#include "StudioUI/Trace/TraceGoalPicker.h"

#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "OrvekUI/Style/Tint.h"
#include "ToolsUI/Tools/ToolLabel.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The goal's symbol in the accent colour of the moment, in a column 24 points wide.
class GoalPickerSymbol : public QWidget {
public:
    GoalPickerSymbol(QString symbol, QWidget* parent)
        : QWidget(parent)
        , m_symbol(std::move(symbol)) {
        setFixedSize(24, 22);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int side = 20;
        ExplorerIcons::paint(painter, QRectF((width() - side) / 2.0, 1, side, side), m_symbol,
                             palette().color(QPalette::Highlight));
    }

private:
    QString m_symbol;
};

} // namespace

// A goal card: the whole rectangle is one button. The chosen card is filled with the accent at 12 %
// and outlined in it; the others lie on a faint secondary fill, so the choice reads by its outline
// as well as by its colour.
class TraceGoalPicker::Card : public QAbstractButton {
public:
    Card(TraceGoal goal, QWidget* parent)
        : QAbstractButton(parent)
        , m_goal(goal) {
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setText(TraceGoals::title(goal));
        setAccessibleName(TraceGoals::title(goal));
        setAccessibleDescription(TraceGoals::subtitle(goal));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setMinimumHeight(70);
        setMinimumWidth(10);

        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(10);
        row->addWidget(new GoalPickerSymbol(TraceGoals::systemImage(goal), this), 0, Qt::AlignTop);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        m_title = new QLabel(TraceGoals::title(goal), this);
        m_title->setTextFormat(Qt::PlainText);
        QFont headline = m_title->font();
        headline.setBold(true);
        m_title->setFont(headline);
        m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(m_title);
        m_subtitle = new ToolLabel(TraceGoals::subtitle(goal), ToolLabel::Tone::secondary, this);
        m_subtitle->setTextFormat(Qt::PlainText);
        m_subtitle->setFont(ToolFonts::caption(m_subtitle->font()));
        m_subtitle->setWordWrap(true);
        m_subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(m_subtitle);
        column->addStretch(1);
        row->addLayout(column, 1);
    }

    TraceGoal goal() const { return m_goal; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }

    QSize sizeHint() const override { return layout()->totalSizeHint().expandedTo(QSize(10, 70)); }
    QSize minimumSizeHint() const override { return QSize(10, 70); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        return std::max(70, layout()->totalHeightForWidth(width));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = palette().color(QPalette::Highlight);
        const QRectF box = QRectF(rect());
        QPainterPath shape;
        shape.addRoundedRect(box, 8, 8);
        painter.fillPath(shape, isChecked() ? withAlpha(accent, 0.12)
                                            : withAlpha(ExplorerColors::secondary(palette()), 0.06));
        // Stroked inside the edge: half the line's width in from the rectangle.
        const double line = 1.5;
        QColor outline = isChecked() ? accent : QColor(Qt::transparent);
        if (!isChecked() && hasFocus()) outline = withAlpha(accent, 0.5); // where the keyboard is
        if (outline.alpha() > 0) {
            painter.setPen(QPen(outline, line));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box.adjusted(line / 2, line / 2, -line / 2, -line / 2), 8 - line / 2,
                                    8 - line / 2);
        }
    }
    void focusInEvent(QFocusEvent* event) override {
        QAbstractButton::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QAbstractButton::focusOutEvent(event);
        update();
    }

private:
    TraceGoal m_goal;
    QLabel* m_title = nullptr;
    ToolLabel* m_subtitle = nullptr;
};

TraceGoalPicker::TraceGoalPicker(QString serverName, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(u"New Trace"_s);
    setFixedWidth(sheetWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    // 1. The heading and the server it traces.
    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    m_heading = new QLabel(u"What are you looking for?"_s, this);
    m_heading->setTextFormat(Qt::PlainText);
    QFont title = m_heading->font();
    title.setPointSizeF(title.pointSizeF() + 4);
    title.setBold(true);
    m_heading->setFont(title);
    heading->addWidget(m_heading);
    m_subtitle = new ToolLabel(u"Tracing "_s + serverName +
                                   u". Only what answers it is captured, filtered on the server."_s,
                               ToolLabel::Tone::secondary, this);
    m_subtitle->setTextFormat(Qt::PlainText); // a server name is never markup
    m_subtitle->setWordWrap(true);
    heading->addWidget(m_subtitle);
    column->addLayout(heading);

    // 2. The cards, two to a row, left first.
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(0, 10);
    grid->setColumnMinimumWidth(1, 10);
    m_cards = new QButtonGroup(this);
    m_cards->setExclusive(true);
    int index = 0;
    for (TraceGoal goal : TraceGoals::pickable) {
        auto* card = new Card(goal, this);
        m_cardOf[goal] = card;
        m_cards->addButton(card);
        grid->addWidget(card, index / 2, index % 2);
        connect(card, &QAbstractButton::clicked, this, [this, goal] { chooseGoal(goal); });
        ++index;
    }
    column->addLayout(grid);

    // 3. The one input of the chosen goal.
    m_thresholdRow = new QWidget(this);
    auto* thresholdLine = new QHBoxLayout(m_thresholdRow);
    thresholdLine->setContentsMargins(0, 0, 0, 0);
    auto* atLeast = new QLabel(u"At least"_s, m_thresholdRow);
    thresholdLine->addWidget(atLeast);
    m_threshold = new QLineEdit(m_thresholdRow);
    m_threshold->setFixedWidth(80);
    m_threshold->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_threshold->setPlaceholderText(u"ms"_s);
    m_threshold->setAccessibleName(u"Shortest duration in milliseconds"_s);
    atLeast->setBuddy(m_threshold);
    connect(m_threshold, &QLineEdit::textEdited, this, &TraceGoalPicker::thresholdEdited);
    connect(m_threshold, &QLineEdit::editingFinished, this, &TraceGoalPicker::showThreshold);
    thresholdLine->addWidget(m_threshold);
    thresholdLine->addWidget(new QLabel(u"ms"_s, m_thresholdRow));
    thresholdLine->addStretch(1);
    column->addWidget(m_thresholdRow);

    m_value = new QLineEdit(this);
    m_value->setClearButtonEnabled(false);
    connect(m_value, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_options.value = text;
        refresh();
    });
    column->addWidget(m_value);

    // 4. The buttons. Only Start Trace takes Return, and only while it is enabled.
    auto* buttons = new QHBoxLayout;
    m_custom = new QPushButton(u"Custom Events and Filters…"_s, this);
    m_custom->setAutoDefault(false);
    connect(m_custom, &QPushButton::clicked, this, &TraceGoalPicker::customRequested);
    buttons->addWidget(m_custom);
    buttons->addStretch(1);
    m_cancel = new QPushButton(u"Cancel"_s, this);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &TraceGoalPicker::cancelRequested);
    buttons->addWidget(m_cancel);
    m_start = new QPushButton(u"Start Trace"_s, this);
    m_start->setAutoDefault(false);
    m_start->setDefault(true);
    connect(m_start, &QPushButton::clicked, this, &TraceGoalPicker::start);
    buttons->addWidget(m_start);
    column->addLayout(buttons);

    showThreshold();
    refresh();
}

QAbstractButton* TraceGoalPicker::card(TraceGoal goal) const {
    const auto found = m_cardOf.find(goal);
    return found == m_cardOf.end() ? nullptr : found->second;
}

QString TraceGoalPicker::thisMacPattern() {
    return thisMacPattern(QSysInfo::machineHostName());
}

QString TraceGoalPicker::thisMacPattern(const QString& hostName) {
    const QStringList pieces = hostName.split(u'.', Qt::SkipEmptyParts);
    return (pieces.isEmpty() ? QString() : pieces.front()) + u'%';
}

void TraceGoalPicker::chooseGoal(TraceGoal goal) {
    if (goal == m_goal) {
        refresh(); // the card stays chosen; nothing else changes
        return;
    }
    m_goal = goal;
    switch (goal) {
    case TraceGoal::thisMac:
        m_options.value = thisMacPattern();
        break;
    case TraceGoal::application:
    case TraceGoal::database:
        // The computer's pattern is no application or database name; a typed name carries over.
        if (m_options.value == thisMacPattern()) m_options.value.clear();
        break;
    default:
        break;
    }
    refresh();
}

void TraceGoalPicker::thresholdEdited(const QString& text) {
    bool ok = false;
    const qlonglong parsed = QLocale().toLongLong(text.trimmed(), &ok);
    if (ok) m_options.thresholdMs = parsed; // otherwise the last number read stays
    refresh();
}

void TraceGoalPicker::showThreshold() {
    const QString shown = QLocale().toString(qlonglong(m_options.thresholdMs));
    if (m_threshold->text() != shown) m_threshold->setText(shown);
}

void TraceGoalPicker::refresh() {
    if (Card* chosen = m_cardOf.count(m_goal) ? m_cardOf.at(m_goal) : nullptr; chosen && !chosen->isChecked())
        chosen->setChecked(true);
    for (auto& [goal, card] : m_cardOf)
        card->update();

    const bool threshold = m_goal == TraceGoal::slowQueries;
    const std::optional<QString> prompt = TraceGoals::valuePrompt(m_goal);
    const bool layoutChanged = m_thresholdRow->isHidden() == threshold || m_value->isHidden() == bool(prompt);
    m_thresholdRow->setVisible(threshold);
    m_value->setVisible(bool(prompt));
    if (prompt) {
        m_value->setPlaceholderText(*prompt);
        m_value->setAccessibleName(*prompt);
        if (m_value->text() != m_options.value) m_value->setText(m_options.value);
    }
    m_start->setEnabled(TraceGoals::isReady(m_goal, m_options));
    if (layoutChanged) fitHeight();
}

void TraceGoalPicker::fitHeight() {
    QLayout* column = layout();
    column->invalidate();
    const int height = column->hasHeightForWidth() ? column->totalHeightForWidth(sheetWidth)
                                                   : column->totalSizeHint().height();
    setFixedHeight(height);
}

void TraceGoalPicker::start() {
    if (!TraceGoals::isReady(m_goal, m_options)) return;
    Q_EMIT startRequested(m_goal, m_options);
}

void TraceGoalPicker::reject() {
    Q_EMIT cancelRequested();
}

void TraceGoalPicker::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fitHeight();
}

void TraceGoalPicker::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fitHeight();
}

} // namespace orvek
