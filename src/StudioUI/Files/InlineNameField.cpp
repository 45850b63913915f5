/*
 * A line edit with a wrapped problem line beneath it, used to type a name in place. It saves
 * nothing itself: keys and focus changes on the line edit pass through an event filter and leave
 * as commit, cancel or ended signals for the owner to act on. Its height grows with the problem
 * text, and heightChanged tells the owner to lay out again.
 */
#include "StudioUI/Files/InlineNameField.h"

#include "OrvekUI/Style/ExplorerColors.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

InlineNameField::InlineNameField(const QString& text, TextSelection selection, QWidget* parent)
    : QWidget(parent)
    , m_selection(selection) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 1, 4, 1);
    layout->setSpacing(2);
    m_field = new QLineEdit(text, this);
    m_field->setFixedHeight(20);
    m_field->setAccessibleName(u"Name"_s);
    m_field->installEventFilter(this);
    layout->addWidget(m_field);
    m_problem = new QLabel(this);
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setWordWrap(true);
    QFont caption = m_problem->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_problem->setFont(caption);
    QPalette p = m_problem->palette();
    p.setColor(QPalette::WindowText, ExplorerColors::errorText(palette()));
    m_problem->setPalette(p);
    m_problem->hide();
    layout->addWidget(m_problem);
    connect(m_field, &QLineEdit::textEdited, this, &InlineNameField::edited);
}

void InlineNameField::setLeading(int points) {
    QMargins m = layout()->contentsMargins();
    if (m.left() == points) return;
    m.setLeft(points);
    layout()->setContentsMargins(m);
}

// Ignored while the field has the focus, so an update from outside cannot overwrite what the user
// is typing.
void InlineNameField::setText(const QString& text) {
    if (m_field->hasFocus() || m_field->text() == text) return;
    m_field->setText(text);
}

void InlineNameField::setProblem(const std::optional<QString>& problem) {
    // The mark says it as well as the colour does.
    const QString text = problem ? u"\u26A0 "_s + *problem : QString();
    // isVisibleTo asks whether the label would show if this widget did, so the comparison also
    // holds before the widget is on screen. An unchanged problem causes no new layout.
    if (m_problem->text() == text && m_problem->isVisibleTo(this) == bool(problem)) return;
    m_problem->setText(text);
    m_problem->setVisible(bool(problem));
    m_problem->setAccessibleName(problem.value_or(QString()));
    updateGeometry();
    Q_EMIT heightChanged();
}

// The base 22 is the 20 high field plus a margin of 1 above and below. A problem that wraps to a
// height of 15 adds the spacing of 2, giving 39.
QSize InlineNameField::sizeHint() const {
    const int width = qMax(40, this->width() - layout()->contentsMargins().left() - 4);
    int height = 22;
    if (m_problem->isVisibleTo(this)) height += 2 + m_problem->heightForWidth(width);
    return {QWidget::sizeHint().width(), height};
}

void InlineNameField::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show takes the focus and sets the selection; showing the widget again leaves
    // the user's cursor alone.
    if (m_focusedOnce) return;
    m_focusedOnce = true;
    // Once the list has laid itself out and settled its own focus.
    QPointer<InlineNameField> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        self->m_field->setFocus(Qt::OtherFocusReason);
        if (self->m_field->hasFocus() || self->m_field->isVisible())
            self->m_field->setSelection(int(self->m_selection.location), int(self->m_selection.length));
    });
}

bool InlineNameField::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_field) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Enter carries KeypadModifier, so that one is masked out. Return with Shift,
        // Ctrl or Alt is not a commit and goes on to the line edit.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & ~Qt::KeypadModifier)) {
            // Handled here, so the line edit never ends the editing itself.
            Q_EMIT commitRequested();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            // Set before the signal, because the owner may remove or hide the field in response,
            // and the resulting FocusOut must not report editingEnded as well. A commit sets no
            // such mark, so editingEnded can still follow commitRequested.
            m_cancelled = true;
            Q_EMIT cancelRequested();
            return true;
        }
    } else if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The window's shortcuts on these keys would take them from the field.
        if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A menu or another window taking the keyboard for a moment doesn't end the editing.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !m_cancelled)
            Q_EMIT editingEnded();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orvek
