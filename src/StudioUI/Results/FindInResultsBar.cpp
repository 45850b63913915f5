/*
 * Shows a find state as a row of controls and turns the user's input into new states for the host.
 * The host passes state and counts in through `show`; edits and steps go out through
 * `findChanged`, closing through `closeRequested`. The bar finds nothing itself: it steps over the
 * match count last passed to `show`.
 */
#include "StudioUI/Results/FindInResultsBar.h"

#include "StudioUI/Panes/PaneIconButton.h"
#include "StudioUI/Panes/PaneIcons.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

FindInResultsBar::FindInResultsBar(QWidget* parent)
    : QWidget(parent)
    , m_field(new QLineEdit(this))
    , m_matchCase(new QCheckBox(u"Match case"_s, this))
    , m_onlyMatching(new QCheckBox(u"Only matching rows"_s, this))
    , m_count(new QLabel(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);
    auto* glass = new QLabel(this);
    QPalette secondary = palette();
    secondary.setColor(QPalette::WindowText, palette().color(QPalette::PlaceholderText));
    glass->setPixmap(PaneIcons::icon(u"magnifyingglass"_s, secondary, 14).pixmap(14, 14));
    row->addWidget(glass);
    m_field->setPlaceholderText(u"Find in results"_s);
    m_field->setMaximumWidth(280);
    m_field->setClearButtonEnabled(false);
    row->addWidget(m_field, 1);
    m_previous = new PaneIconButton(
        u"chevron.up"_s, u"Previous match (Shift+Return)"_s, [this] { step(false); }, this);
    m_next = new PaneIconButton(
        u"chevron.down"_s, u"Next match (Return)"_s, [this] { step(true); }, this);
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addWidget(m_matchCase);
    row->addWidget(m_onlyMatching);
    m_count->setForegroundRole(QPalette::PlaceholderText);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_count->setFont(small);
    row->addWidget(m_count);
    row->addStretch(1);
    m_close = new PaneIconButton(
        u"xmark.circle.fill"_s, u"Close (Esc)"_s, [this] { Q_EMIT closeRequested(); }, this);
    row->addWidget(m_close);

    connect(m_field, &QLineEdit::textEdited, this, [this] { edited(); });
    connect(m_matchCase, &QCheckBox::toggled, this, [this] { edited(); });
    connect(m_onlyMatching, &QCheckBox::toggled, this, [this] { edited(); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        // Shift is read at the moment of the submit.
        step(!QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
    });
}

void FindInResultsBar::show(const FindInResults& find, std::int64_t cells, std::int64_t rows) {
    // `setChecked` emits `toggled` when the value changes, which runs `edited` while the controls
    // are only half updated. The flag makes `edited` return early, so showing a state never
    // reports one.
    m_showing = true;
    m_find = find;
    m_cells = cells;
    // `setText` moves the caret to the end, so an equal text is left alone; otherwise a `show`
    // during typing would disturb an edit in the middle of the term.
    if (m_field->text() != find.term) m_field->setText(find.term);
    m_matchCase->setChecked(find.matchCase);
    m_onlyMatching->setChecked(find.onlyMatchingRows);
    m_count->setText(find.countText(cells, rows));
    m_showing = false;
}

QString FindInResultsBar::countText() const {
    return m_count->text();
}

void FindInResultsBar::edited() {
    if (m_showing) return;
    FindInResults next = m_find;
    next.term = m_field->text();
    next.matchCase = m_matchCase->isChecked();
    next.onlyMatchingRows = m_onlyMatching->isChecked();
    // The index counted matches of the previous term and options, so it means nothing for the new
    // ones. Because the comparison below includes it, an unchanged term still counts as a change
    // if a current match was set.
    next.current.reset();
    if (next == m_find) return;
    // Stored before the signal, so a `show` called from a connected slot is not overwritten
    // afterwards.
    m_find = next;
    Q_EMIT findChanged(next);
}

void FindInResultsBar::step(bool forward) {
    FindInResults next = m_find;
    // Wraps at the ends: with 3 matches and current 2, a forward step gives 0.
    next.step(m_cells, forward);
    m_find = next;
    Q_EMIT findChanged(next);
}

void FindInResultsBar::keyPressEvent(QKeyEvent* event) {
    // Only a plain Escape closes; with a modifier held it goes on to the base class like other
    // keys.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Q_EMIT closeRequested();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace orvek
