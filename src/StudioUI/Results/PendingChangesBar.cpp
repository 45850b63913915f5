/*
 * Turns button clicks into calls on one GridEditModel and draws the model's state back into the
 * bar. The click handlers change the model, not the widgets: the model's signals lead to
 * refresh(), which reads everything anew and sets texts, colours, enabled states and visibility.
 * The bar keeps a selection, a message and a script error of its own, and whoever changes one of
 * them calls refresh() afterwards. Edits pass refuseBusy() first, so none reaches the model while
 * it is applying.
 */
#include "StudioUI/Results/PendingChangesBar.h"

#include "AppLogic/Results/GridEditModel.h"
#include "OrvekUI/Modal/Modal.h"
#include "OrvekUI/Style/SymbolLabel.h"
#include "StudioUI/Results/EditableGridView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QToolButton* toolButton(QWidget* parent, const QString& text, const QString& tip) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

QPushButton* flatButton(QWidget* parent, const QString& text, const QString& tip) {
    auto* b = new QPushButton(text, parent);
    b->setToolTip(tip);
    b->setFlat(true);
    return b;
}

// Changes one role in a copy of the label's palette, so its other colours stay as they are.
// WindowText is the role a QLabel draws its text with by default.
void colour(QLabel* label, const QColor& color) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

} // namespace

PendingChangesBar::PendingChangesBar(QWidget* parent)
    : QWidget(parent) {
    // The notice has a line of its own above the commands: a server's refusal is a sentence or two,
    // and beside the commands it was squeezed to a word.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 4, 10, 4);
    column->setSpacing(2);
    // Made without a parent: addLayout() at the end hands it to the column, which then owns it.
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_add = toolButton(
        this, u"+ Add Row"_s,
        u"Add a blank row (identity, computed and rowversion columns are filled in by the server)"_s);
    m_delete = toolButton(this, u"\u2212 Delete Row(s)"_s,
                          u"Mark the selected rows for deletion (Ctrl+Backspace)"_s);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::VLine);
    separator->setFixedHeight(14);
    m_undo = toolButton(this, u"\u21B6"_s, u"Undo (Ctrl+Z in the grid)"_s);
    m_redo = toolButton(this, u"\u21B7"_s, u"Redo (Ctrl+Shift+Z in the grid)"_s);
    m_notice = new QLabel(this);
    // Server text may hold angle brackets or ampersands; as plain text they are shown as written
    // and not read as markup.
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for three lines at most: with a line spacing of 16 the limit is 3 * 16 + 2 = 50 pixels.
    // A longer text is cut off here, and refresh() puts the whole of it in the tooltip.
    m_notice->setMaximumHeight(3 * fontMetrics().lineSpacing() + 2);
    m_notice->hide();
    m_notice->setWordWrap(true);
    m_summary = new QLabel(this);
    QFont mono = m_summary->font();
    mono.setStyleHint(QFont::Monospace);
    m_summary->setFont(mono);
    colour(m_summary, QColor(255, 149, 0));
    m_review =
        flatButton(this, u"Review Script…"_s, u"Open the exact script Apply would run in a new query tab"_s);
    m_discard = flatButton(this, u"Discard"_s, u"Throw away every pending change (undoable)"_s);
    m_apply = new QPushButton(u"Apply"_s, this);
    m_apply->setToolTip(u"Write every change in one transaction (Ctrl+S in the grid)"_s);
    m_trailing = new SymbolLabel(QString(), QString(), this);
    m_trailing->setForegroundRole(QPalette::PlaceholderText);
    // The casts give the braced list a single element type; pointers to different widget classes
    // would not deduce one.
    for (QWidget* w :
         {static_cast<QWidget*>(m_add), static_cast<QWidget*>(m_delete), static_cast<QWidget*>(separator),
          static_cast<QWidget*>(m_undo), static_cast<QWidget*>(m_redo)})
        row->addWidget(w);
    // Takes the spare width, so the edit commands stay on the left and the summary with its
    // commands on the right.
    row->addStretch(1);
    for (QWidget* w :
         {static_cast<QWidget*>(m_summary), static_cast<QWidget*>(m_review), static_cast<QWidget*>(m_discard),
          static_cast<QWidget*>(m_apply), static_cast<QWidget*>(m_trailing)})
        row->addWidget(w);
    // Commands keep their whole titles however narrow the bar.
    for (QWidget* w :
         {static_cast<QWidget*>(m_add), static_cast<QWidget*>(m_delete), static_cast<QWidget*>(m_review),
          static_cast<QWidget*>(m_discard), static_cast<QWidget*>(m_apply)})
        w->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->addWidget(m_notice);
    column->addLayout(row);

    connect(m_add, &QToolButton::clicked, this, [this] {
        // The null test comes first because refuseBusy() also answers false when there is no
        // editor.
        if (m_editor && !refuseBusy()) m_editor->addRow();
    });
    connect(m_delete, &QToolButton::clicked, this, [this] {
        // Deletes what the last setSelection() passed in; the bar does not ask the grid.
        if (m_editor && !refuseBusy()) m_editor->deleteRows(m_selection);
    });
    connect(m_undo, &QToolButton::clicked, this, [this] {
        if (m_editor && !refuseBusy()) m_editor->undo();
    });
    connect(m_redo, &QToolButton::clicked, this, [this] {
        if (m_editor && !refuseBusy()) m_editor->redo();
    });
    connect(m_review, &QPushButton::clicked, this, [this] {
        if (!m_editor) return;
        // Builds the script without running it. There is no refuseBusy() here, so the script can
        // be read during an apply too.
        const auto script = m_editor->script();
        if (!script) {
            // Kept in a member because refresh() runs on every change of the model and would lose
            // a text set straight on the label. It stays until a script succeeds, Discard is
            // clicked or the editor changes.
            m_scriptError = script.error().description();
        } else {
            m_scriptError.reset();
            Q_EMIT reviewRequested(*script);
        }
        refresh();
    });
    connect(m_discard, &QPushButton::clicked, this, [this] {
        if (!m_editor || refuseBusy()) return;
        m_editor->discard();
        m_scriptError.reset();
        // A refused cell edit's notice was about the edits just thrown away.
        m_message.reset();
        refresh();
    });
    connect(m_apply, &QPushButton::clicked, this, [this] {
        if (!m_editor) return;
        // The editor is a parameter and not a capture: parameters are copied into the coroutine's
        // frame, while captures live in the lambda object, which is gone once this statement ends
        // and the apply may still be running. The result is dropped, since errors reach the bar
        // through errorChanged.
        [](QPointer<GridEditModel> editor) -> QCoro::Task<> {
            if (!editor) co_return;
            QCoro::Task<bool> applying = editor->apply();
            co_await std::move(applying);
        }(m_editor);
    });
    refresh();
}

// Moves the bar to another model, or to none with null. The old model is disconnected first, or
// its signals would go on refreshing a bar that shows the new one. Only the script error is
// cleared, as it was about the old model's edits; message and selection change through their own
// setters.
void PendingChangesBar::setEditor(GridEditModel* editor) {
    if (editor == m_editor) return;
    if (m_editor) disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    m_scriptError.reset();
    // All four signals must have the same signature, since the list holds member pointers of one
    // type. Each leads to the same full refresh, so their order does not matter.
    if (editor)
        for (auto signal : {&GridEditModel::versionChanged, &GridEditModel::isApplyingChanged,
                            &GridEditModel::errorChanged, &GridEditModel::pendingChanged})
            connect(editor, signal, this, &PendingChangesBar::refresh);
    refresh();
}

void PendingChangesBar::setSelection(std::vector<GridRowID> selection) {
    m_selection = std::move(selection);
    refresh();
}

void PendingChangesBar::setMessage(std::optional<QString> message) {
    m_message = std::move(message);
    refresh();
}

// True means the caller must stop: the model is applying, the user has heard a beep and the notice
// gives the reason.
bool PendingChangesBar::refuseBusy() {
    if (!m_editor || !m_editor->isApplying()) return false;
    Modal::beep();
    m_message = EditableGridView::busyText();
    refresh();
    return true;
}

// Can be called at any time and as often as wanted, as it reads state and changes only widgets.
// Without an editor the whole bar is disabled and its texts are left as they were.
void PendingChangesBar::refresh() {
    GridEditModel* e = m_editor;
    setEnabled(e != nullptr);
    if (!e) return;
    bool anyLive = false;
    // One row that is displayed and not yet marked deleted is enough. With three rows selected,
    // two of them already deleted, Delete stays enabled for the third; with all three deleted it
    // is disabled.
    for (const GridRowID& r : m_selection)
        if (e->displayIndex(r) && e->state(r) != GridRowState::deleted) anyLive = true;
    m_delete->setEnabled(anyLive);
    m_undo->setEnabled(e->canUndo());
    m_redo->setEnabled(e->canRedo());

    // The order of precedence for the one notice line: the model's error, then the script error,
    // then the message. A lower one is hidden, not cleared, and shows again when those above it
    // go.
    const std::optional<QString> error = e->error() ? e->error() : m_scriptError;
    if (error) {
        m_notice->setText(u"\u26A0 "_s + *error);
        m_notice->setToolTip(*error);
        // The colour is set in each branch that shows text, because errors and messages share this
        // label and would keep the other's colour.
        colour(m_notice, QColor(255, 59, 48));
    } else if (m_message) {
        m_notice->setText(*m_message);
        m_notice->setToolTip(*m_message);
        colour(m_notice, palette().color(QPalette::PlaceholderText));
    } else {
        m_notice->clear();
        m_notice->setToolTip({});
    }
    // Hidden when empty, so the line takes no height; an empty message hides it as well.
    m_notice->setVisible(!m_notice->text().isEmpty());

    const bool pending = e->hasChanges();
    m_summary->setVisible(pending);
    m_review->setVisible(pending);
    m_discard->setVisible(pending);
    m_apply->setVisible(pending);
    // Takes the place of the summary and its three commands, so one or the other is shown, never
    // both.
    m_trailing->setVisible(!pending);
    if (pending) {
        m_summary->setText(e->summary());
        m_apply->setText(e->isApplying() ? u"Applying…"_s : u"Apply"_s);
        // Keeps a second apply from being started by a click while the first is running.
        m_apply->setEnabled(!e->isApplying());
    } else if (e->target().isKeyless) {
        m_trailing->setSymbol(u"key"_s);
        m_trailing->setText(QString::fromUtf16(noKey));
        m_trailing->setToolTip(
            e->target().schema + u'.' + e->target().table +
            u" has no primary key or unique index. Each change updates or deletes the row whose "
            u"values all match what you read; if none or more than one row matches, Apply rolls "
            u"everything back."_s);
    } else {
        // Symbol and tooltip are cleared too, or those of a keyless table shown earlier would
        // remain.
        m_trailing->setSymbol(QString());
        m_trailing->setText(QString::fromUtf16(hint));
        m_trailing->setToolTip({});
    }
}

} // namespace orvek
