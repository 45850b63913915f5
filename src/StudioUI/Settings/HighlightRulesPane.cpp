#include "StudioUI/Settings/HighlightRulesPane.h"

#include "StudioUI/Settings/SettingsText.h"
#include "StudioUI/Trace/RowConditionEditor.h"

#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

constexpr auto rowMime = "application/x-orvek-highlight-row";

QColor menuColor(HighlightColor color) {
    switch (color) {
    case HighlightColor::red:
        return QColor(0xff, 0x3b, 0x30);
    case HighlightColor::orange:
        return QColor(0xff, 0x95, 0x00);
    case HighlightColor::yellow:
        return QColor(0xe6, 0xb8, 0x00);
    case HighlightColor::green:
        return QColor(0x34, 0xc7, 0x59);
    case HighlightColor::blue:
        return QColor(0x00, 0x7a, 0xff);
    case HighlightColor::purple:
        return QColor(0xaf, 0x52, 0xde);
    case HighlightColor::gray:
        return QColor(0x8e, 0x8e, 0x93);
    }
    return {};
}

QIcon dot(const QColor& color) {
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(1, 1, 10, 10);
    return QIcon(pixmap);
}

// The grip that starts a drag of its row; it does nothing else.
class DragHandle : public QLabel {
public:
    DragHandle(int row, QWidget* parent)
        : QLabel(u"≡"_s, parent)
        , m_row(row) {
        setForegroundRole(QPalette::PlaceholderText);
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { m_start = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton)) return;
        if ((event->position().toPoint() - m_start).manhattanLength() < 4) return;
        auto* mime = new QMimeData;
        mime->setData(QString::fromLatin1(rowMime), QByteArray::number(m_row));
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        drag->exec(Qt::MoveAction);
    }

private:
    int m_row;
    QPoint m_start;
};

} // namespace

HighlightRulesPane::HighlightRulesPane(UserDefaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_defaults(defaults)
    , m_rules(HighlightRules::load(defaults)) {
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    auto* explanation =
        SettingsText::help(tr("Rows matching a rule get its colour. The first matching rule wins; "
                              "drag to reorder. Errors, attentions and deadlocks keep their own "
                              "colours."));
    QFont callout = explanation->font();
    callout.setPointSizeF(font().pointSizeF() * 0.95);
    explanation->setFont(callout);
    layout->addWidget(explanation);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setMinimumHeight(160);
    m_rowsHost = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rowsHost);
    m_rowsLayout->setSpacing(4);
    m_rowsLayout->addStretch();
    scroll->setWidget(m_rowsHost);
    layout->addWidget(scroll, 1);

    auto* bar = new QHBoxLayout;
    auto* add = new QPushButton(QIcon::fromTheme(u"list-add"_s), tr("Add Rule"), this);
    add->setObjectName(u"addRuleButton"_s);
    auto* restore = new QPushButton(tr("Restore Defaults"), this);
    restore->setObjectName(u"restoreDefaultsButton"_s);
    bar->addWidget(add);
    bar->addStretch();
    bar->addWidget(restore);
    layout->addLayout(bar);
    connect(add, &QPushButton::clicked, this, &HighlightRulesPane::addRule);
    connect(restore, &QPushButton::clicked, this, &HighlightRulesPane::restoreDefaults);
    rebuildRows();
}

void HighlightRulesPane::setRules(std::vector<HighlightRule> rules, bool rebuild) {
    if (rules == m_rules) return;
    m_rules = std::move(rules);
    HighlightRules::save(m_rules, m_defaults);
    if (rebuild) rebuildRows();
}

void HighlightRulesPane::addRule() {
    auto rules = m_rules;
    rules.push_back(HighlightRules::newRule());
    setRules(std::move(rules), true);
}

void HighlightRulesPane::removeRule(const QUuid& id) {
    auto rules = m_rules;
    std::erase_if(rules, [&id](const HighlightRule& rule) { return rule.id == id; });
    setRules(std::move(rules), true);
}

void HighlightRulesPane::restoreDefaults() {
    setRules(HighlightRules::defaults(), true);
}

void HighlightRulesPane::moveRules(const QList<int>& sources, int destination) {
    auto rules = m_rules;
    HighlightRules::move(rules, sources, destination);
    setRules(std::move(rules), true);
}

void HighlightRulesPane::rebuildRows() {
    for (QWidget* row : m_rows)
        row->deleteLater();
    m_rows.clear();
    for (int i = 0; i < int(m_rules.size()); ++i) {
        const HighlightRule& rule = m_rules[size_t(i)];
        auto* row = new QWidget(m_rowsHost);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(4, 2, 4, 2);
        layout->setSpacing(6);
        layout->addWidget(new DragHandle(i, row));
        auto* editor = new RowConditionEditor(rule.condition, row);
        editor->setObjectName(u"conditionEditor"_s);
        layout->addWidget(editor, 1);
        auto* colors = new QComboBox(row);
        colors->setObjectName(u"colorMenu"_s);
        colors->setFixedWidth(110);
        for (HighlightColor color : HighlightColors::allCases)
            colors->addItem(dot(menuColor(color)), HighlightColors::displayName(color), int(color));
        colors->setCurrentIndex(int(rule.color));
        layout->addWidget(colors);
        auto* remove = new QToolButton(row);
        remove->setText(u"−"_s);
        remove->setAutoRaise(true);
        layout->addWidget(remove);

        const QUuid id = rule.id;
        auto edit = [this, id](const std::function<void(HighlightRule&)>& change) {
            auto rules = m_rules;
            for (HighlightRule& r : rules)
                if (r.id == id) change(r);
            setRules(std::move(rules), false);
        };
        connect(editor, &RowConditionEditor::conditionChanged, this, [edit](const RowCondition& condition) {
            edit([&condition](HighlightRule& r) { r.condition = condition; });
        });
        connect(colors, &QComboBox::activated, this, [edit, colors](int index) {
            const auto color = HighlightColor(colors->itemData(index).toInt());
            edit([color](HighlightRule& r) { r.color = color; });
        });
        connect(remove, &QToolButton::clicked, this, [this, id] { removeRule(id); });
        m_rowsLayout->insertWidget(i, row);
        m_rows.push_back(row);
    }
}

RowConditionEditor* HighlightRulesPane::conditionEditor(int index) const {
    return m_rows[size_t(index)]->findChild<RowConditionEditor*>();
}

QComboBox* HighlightRulesPane::colorMenu(int index) const {
    return m_rows[size_t(index)]->findChild<QComboBox*>(u"colorMenu"_s);
}

int HighlightRulesPane::dropOffset(int y) const {
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const QRect rect(m_rows[size_t(i)]->mapTo(this, QPoint(0, 0)), m_rows[size_t(i)]->size());
        if (y < rect.center().y()) return i;
    }
    return int(m_rows.size());
}

void HighlightRulesPane::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(QString::fromLatin1(rowMime))) event->acceptProposedAction();
}

void HighlightRulesPane::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasFormat(QString::fromLatin1(rowMime))) event->acceptProposedAction();
}

void HighlightRulesPane::dropEvent(QDropEvent* event) {
    const int source = event->mimeData()->data(QString::fromLatin1(rowMime)).toInt();
    const int destination = dropOffset(event->position().toPoint().y());
    event->acceptProposedAction();
    // Out of the drag's own call stack: the rows are rebuilt.
    QMetaObject::invokeMethod(
        this, [this, source, destination] { moveRules({source}, destination); }, Qt::QueuedConnection);
}

} // namespace orvek
