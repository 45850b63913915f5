/*
 * Shows either a centred hint or a scrollable list built from the current row. setRow and the
 * model's columnsChanged signal both end in rebuild, which makes a fresh body widget with one
 * block per column and hands it to the scroll area. The model's columns drive the list, and row
 * values are matched to them by position. Entries hold plain pointers into the body now shown, so
 * they are good only until the next rebuild. A click on a follow button passes the column name and
 * the current row to the callback.
 */
#include "StudioUI/DataTools/RowInspector.h"

#include "AppLogic/DataTools/DataBrowserModel.h"
#include "AppLogic/Results/ResultCopy.h"
#include "OrvekUI/Style/Divider.h"
#include "OrvekUI/Style/SymbolLabel.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

RowInspector::RowInspector(DataBrowserModel* browser,
                           std::function<void(const QString&, const std::vector<SQLValue>&)> onFollow,
                           QWidget* parent)
    : QWidget(parent)
    , m_browser(browser)
    , m_onFollow(std::move(onFollow)) {
    m_stack = new QStackedLayout(this);
    m_placeholder = new QLabel(u"Select a row to inspect it."_s, this);
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setForegroundRole(QPalette::PlaceholderText);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stack->addWidget(m_placeholder);
    m_stack->addWidget(m_scroll);
    if (browser) connect(browser, &DataBrowserModel::columnsChanged, this, &RowInspector::rebuild);
    rebuild();
}

// An equal row returns early, so the body, its scroll position and a text selection survive a
// repeated set. New columns for the same row reach rebuild through columnsChanged instead.
void RowInspector::setRow(std::optional<std::vector<SQLValue>> row) {
    if (row == m_row) return;
    m_row = std::move(row);
    rebuild();
}

// A text of exactly 20,000 characters still goes through pretty; one of 20,001 loses its last
// character, gains the ellipsis and skips pretty.
QString RowInspector::valueText(const SQLValue& value) {
    if (value.isNull()) return u"NULL"_s;
    QString text = ResultCopy::text(value);
    if (text.size() > maxValueText) {
        // Only what is shown is measured and drawn; a cut text is not re-indented.
        text.truncate(maxValueText);
        return text + u'…';
    }
    return ResultCopy::pretty(text);
}

void RowInspector::rebuild() {
    // Cleared before the early return as well, so entries() is empty while the placeholder shows.
    m_entries.clear();
    if (!m_row || !m_browser) {
        m_stack->setCurrentWidget(m_placeholder);
        return;
    }
    auto* body = new QWidget;
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(10, 10, 10, 10);
    list->setSpacing(8);
    const std::vector<ResultColumn>& columns = m_browser->columns();
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.9);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (size_t i = 0; i < columns.size(); ++i) {
        const ResultColumn& column = columns[i];
        // A row shorter than the columns is filled up with NULL: with five columns and three
        // values, the last two show NULL and get no follow button.
        const SQLValue value = i < m_row->size() ? (*m_row)[i] : SQLValue::null();
        Entry entry;
        entry.column = column.name;
        auto* header = new QHBoxLayout;
        header->setSpacing(4);
        if (m_browser->isKeyColumn(column.name)) {
            entry.key = new SymbolLabel(u"key"_s, QString(), body);
            entry.key->setToolTip(u"Primary key"_s);
            header->addWidget(entry.key);
        }
        auto* name = new QLabel(column.name, body);
        // QLabel otherwise guesses the format and would render a name that looks like HTML as
        // markup.
        name->setTextFormat(Qt::PlainText);
        QFont bold = caption;
        bold.setBold(true);
        name->setFont(bold);
        header->addWidget(name);
        const auto detail = m_browser->detail().column(column.name);
        entry.type = new QLabel(detail ? detail->type : column.typeName, body);
        entry.type->setTextFormat(Qt::PlainText);
        entry.type->setFont(mono);
        entry.type->setForegroundRole(QPalette::PlaceholderText);
        header->addWidget(entry.type);
        header->addStretch(1);
        if (m_browser->isForeignKeyColumn(column.name) && !value.isNull()) {
            entry.follow = new QToolButton(body);
            entry.follow->setText(u"\u2192"_s);
            entry.follow->setAutoRaise(true);
            entry.follow->setToolTip(u"Open the referenced row"_s);
            // Copied, because `column` refers into the model's vector, which may change before the
            // click.
            const QString columnName = column.name;
            connect(entry.follow, &QToolButton::clicked, this, [this, columnName] {
                if (m_onFollow && m_row) m_onFollow(columnName, *m_row);
            });
            header->addWidget(entry.follow);
        }
        list->addLayout(header);
        entry.value = new QLabel(valueText(value), body);
        entry.value->setTextFormat(Qt::PlainText);
        entry.value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        entry.value->setWordWrap(true);
        entry.value->setFont(mono);
        if (value.isNull()) {
            entry.value->setForegroundRole(QPalette::PlaceholderText);
            entry.value->setAutoFillBackground(false);
            entry.value->setStyleSheet(
                u"QLabel { border-radius: 7px; padding: 1px 5px; background: rgba(128,128,128,51); }"_s);
            // Maximum keeps the rounded background about as wide as the word NULL instead of
            // stretching it across the panel.
            entry.value->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        }
        list->addWidget(entry.value);
        list->addWidget(Divider::sunken(body));
        m_entries.push_back(entry);
    }
    list->addStretch(1);
    m_scroll->setWidget(body); // deletes the previous body
    m_stack->setCurrentWidget(m_scroll);
}

} // namespace orvek
