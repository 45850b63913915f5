/*
 * Builds and runs a window that shows one cell's text and reports the user's decision through
 * hooks. The model holds the current text, kind and validity. Typing copies the editor's text into
 * the model, Format copies the model's text back, and both end in refreshState(), which derives
 * the labels and enabled buttons from the model. Save and Set NULL pass through decide(), which
 * may be refused, while the ways of leaving without a change go straight to finish() or
 * closeEvent(). Those two share m_finished, so the done hook runs once whichever comes first.
 */
#include "StudioUI/Results/CellEditorWindow.h"

#include "OrvekUI/Modal/Modal.h"
#include "OrvekUI/Style/Divider.h"
#include "OrvekUI/Style/SymbolLabel.h"
#include "TextKit/Unicode.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

// The model must not be null, since its title is read at once. Optional parts depend on the model
// and hooks: m_save stays null for a read-only value, so later code tests it before use.
CellEditorWindow::CellEditorWindow(std::unique_ptr<CellEditorModel> model, Hooks hooks)
    : QWidget(nullptr, Qt::Window)
    , m_model(std::move(model))
    , m_hooks(std::move(hooks)) {
    // Closing also deletes the window, so a caller that keeps the pointer returned by show() must
    // not use it after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(m_model->title());
    setMinimumSize(560, 360);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(10, 10, 10, 10);
    header->setSpacing(8);
    auto* title = new QLabel(m_model->title(), this);
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title);
    m_kind = new QLabel(this);
    m_kind->setForegroundRole(QPalette::PlaceholderText);
    header->addWidget(m_kind);
    if (!m_model->isEditable()) {
        auto* lock = new SymbolLabel(u"lock"_s, u"Read-only"_s, this);
        lock->setObjectName(u"readOnly"_s);
        lock->setForegroundRole(QPalette::PlaceholderText);
        header->addWidget(lock);
    }
    header->addStretch(1);
    m_format = new QPushButton(u"Format"_s, this);
    m_format->setToolTip(u"Pretty-print the JSON or XML"_s);
    m_validate = new QPushButton(u"Validate"_s, this);
    m_validate->setToolTip(u"Check the JSON parses or the XML is well formed"_s);
    header->addWidget(m_format);
    header->addWidget(m_validate);
    if (m_hooks.openInTab) {
        auto* open = new QPushButton(u"Open in Tab"_s, this);
        open->setToolTip(u"Open the value in an editor tab (highlighting, Format and Validate there too)"_s);
        header->addWidget(open);
        // The tab gets the model's text, including edits typed so far, with a language sniffed
        // from that text. The window then ends with no change to the cell, because the value now
        // lives on in the tab.
        connect(open, &QPushButton::clicked, this, [this] {
            const QString text = m_model->text();
            if (m_hooks.openInTab) m_hooks.openInTab(text, sniffEditorLanguage(text), m_model->title());
            finish(std::nullopt);
        });
    }
    layout->addLayout(header);
    layout->addWidget(Divider::sunken(this));

    // The find bar above the text: Ctrl+F shows it, Return finds the next hit, Escape hides it.
    m_find = new QLineEdit(this);
    m_find->setPlaceholderText(u"Find"_s);
    m_find->setClearButtonEnabled(true);
    m_find->hide();
    layout->addWidget(m_find);
    connect(m_find, &QLineEdit::returnPressed, this, &CellEditorWindow::findNext);

    m_editor = new QPlainTextEdit(this);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(12);
    m_editor->setFont(mono);
    // The text goes in before textChanged is connected below, so this first fill is not taken for
    // an edit by the user.
    m_editor->setPlainText(m_model->text());
    m_editor->setReadOnly(!m_model->isEditable());
    m_editor->setUndoRedoEnabled(true);
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editor->document()->setDocumentMargin(6);
    layout->addWidget(m_editor, 1);
    layout->addWidget(Divider::sunken(this));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(10, 10, 10, 10);
    footer->setSpacing(8);
    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->setWordWrap(true);
    footer->addWidget(m_status, 1);
    if (m_model->allowsNull()) {
        auto* null = new QPushButton(u"Set NULL"_s, this);
        footer->addWidget(null);
        connect(null, &QPushButton::clicked, this, [this] { decide(CellEditorResult::setNull()); });
    }
    auto* cancel = new QPushButton(m_model->isEditable() ? u"Cancel"_s : u"Close"_s, this);
    footer->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    if (m_model->isEditable()) {
        m_save = new QPushButton(u"Save"_s, this);
        m_save->setDefault(true);
        m_save->setToolTip(
            m_model->isXMLColumn()
                ? u"Keep the change (Ctrl+Return); the column is xml, so it must be well formed. "
                  u"Apply writes it."_s
                : u"Keep the change (Ctrl+Return); Apply writes it with the others."_s);
        footer->addWidget(m_save);
        // The text is read at the click, not when the button is built, so the result carries the
        // latest edits.
        connect(m_save, &QPushButton::clicked, this,
                [this] { decide(CellEditorResult::save(m_model->text())); });
    }
    layout->addLayout(footer);

    connect(m_format, &QPushButton::clicked, this, [this] {
        m_model->format();
        // The model already holds the formatted text when setPlainText() fires textChanged, so the
        // handler below finds both equal and returns without calling setText(). The comparison
        // here also leaves the editor alone when formatting changed nothing.
        if (m_editor->toPlainText() != m_model->text()) m_editor->setPlainText(m_model->text());
        refreshState();
    });
    connect(m_validate, &QPushButton::clicked, this, [this] {
        m_model->validate();
        refreshState();
    });
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        // Equal texts mean the change came from the model, as after Format. Passing it back would
        // count as a new edit and drop a refusal that still applies.
        if (m_editor->toPlainText() == m_model->text()) return;
        m_model->setText(m_editor->toPlainText());
        // A refusal message lasts until the text is edited; after that the status line speaks
        // about the new text again.
        m_refusal.reset();
        refreshState();
    });
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        m_find->show();
        m_find->setFocus();
        m_find->selectAll();
    });
    // Ctrl+Return saves, also from inside the text, which would otherwise take it as a line break.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* save = new QShortcut(keys, this);
        connect(save, &QShortcut::activated, this, [this] {
            // Going through the button keeps one path for saving: a read-only window has no
            // button, and a disabled one means canSave() was false at the last refresh.
            if (m_save && m_save->isEnabled()) m_save->click();
        });
    }
    resize(760, 560);
    refreshState();
}

CellEditorWindow* CellEditorWindow::show(const CellEditorContent& content, OpenInTab openInTab,
                                         QWidget* near) {
    auto model =
        std::make_unique<CellEditorModel>(content.title, content.text, content.isEditable, false, false);
    // Only openInTab is filled in. With done and refuse left empty, closing this viewer reports to
    // nobody.
    Hooks hooks;
    hooks.openInTab = std::move(openInTab);
    return show(std::move(model), std::move(hooks), near);
}

CellEditorWindow* CellEditorWindow::show(std::unique_ptr<CellEditorModel> model, Hooks hooks, QWidget* near) {
    auto* window = new CellEditorWindow(std::move(model), std::move(hooks));
    // The offset is half of the 760 by 560 size set in the constructor, which centres the window
    // over the other one. With a centre at (960, 540) the top left corner goes to (580, 260).
    if (near && near->window()) window->move(near->window()->geometry().center() - QPoint(380, 280));
    // The class's static show() overloads hide the inherited one, so the call has to name QWidget.
    window->QWidget::show();
    window->raise();
    window->activateWindow();
    return window;
}

QString CellEditorWindow::text() const {
    return m_editor->toPlainText();
}

bool CellEditorWindow::isReadOnly() const {
    return m_editor->isReadOnly();
}

// Matches the exact label and returns null when that button was not built, for example "Save" on a
// read-only value or "Cancel" where the label is "Close".
QPushButton* CellEditorWindow::button(const QString& title) const {
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() == title) return b;
    return nullptr;
}

QString CellEditorWindow::kindText(const CellEditorModel& model) {
    switch (model.kind()) {
    case CellEditorModel::Kind::json:
        return u"JSON"_s;
    case CellEditorModel::Kind::xml:
        return model.isXMLColumn() ? u"xml column"_s : u"XML"_s;
    case CellEditorModel::Kind::text:
        break;
    }
    return u"Text"_s;
}

QString CellEditorWindow::statusText(const CellEditorModel& model, const QLocale& locale) {
    // A problem outranks validity, and the count appears only when there is neither.
    if (model.problem()) return *model.problem();
    if (model.isValid())
        return model.kind() == CellEditorModel::Kind::json ? u"Valid JSON"_s : u"Well-formed XML"_s;
    // Graphemes are counted rather than QChars, so an "e" followed by a combining accent is one
    // character. The locale groups the digits: 1234 reads "1,234 characters" in US English.
    return locale.toString(qlonglong(Unicode::graphemeCount(model.text()))) + u" characters"_s;
}

// Must run after each change to the model or to m_refusal, as nothing else updates the labels,
// colours and buttons.
void CellEditorWindow::refreshState() {
    m_kind->setText(kindText(*m_model));
    const bool markup = m_model->kind() != CellEditorModel::Kind::text;
    m_format->setEnabled(markup);
    m_validate->setEnabled(markup);
    if (m_save) m_save->setEnabled(m_model->canSave());
    QPalette p = m_status->palette();
    QColor color = palette().color(QPalette::PlaceholderText);
    QString text = statusText(*m_model);
    // The refusal comes first because it explains why the last click had no effect, even if the
    // text itself is valid. Otherwise a problem is red for an xml column and orange elsewhere, and
    // valid text is green.
    if (m_refusal) {
        text = *m_refusal;
        color = QColor(255, 59, 48);
    } else if (m_model->problem()) {
        color = m_model->isXMLColumn() ? QColor(255, 59, 48) : QColor(255, 149, 0);
    } else if (m_model->isValid()) {
        color = QColor(52, 199, 89);
    }
    p.setColor(QPalette::WindowText, color);
    m_status->setPalette(p);
    m_status->setText(text);
}

void CellEditorWindow::findNext() {
    const QString term = m_find->text();
    if (term.isEmpty()) return;
    // The search runs on from the text cursor and selects its hit, so repeating it moves forward.
    // In "a b a" the term "a" is found at 0, then at 4, then at 0 again after the wrap.
    if (!m_editor->find(term)) {
        // Wrap around once from the top.
        QTextCursor top = m_editor->textCursor();
        top.movePosition(QTextCursor::Start);
        m_editor->setTextCursor(top);
        if (!m_editor->find(term)) Modal::beep();
    }
}

// Only Save and Set NULL come here. Cancel, Escape and closing the window skip the refuse hook, so
// a busy grid does not hold the window open.
void CellEditorWindow::decide(std::optional<CellEditorResult> result) {
    if (m_hooks.refuse)
        if (auto why = m_hooks.refuse()) {
            // The grid can't take the value now; the text stays here until it can.
            Modal::beep();
            m_refusal = std::move(why);
            refreshState();
            return;
        }
    finish(std::move(result));
}

void CellEditorWindow::finish(std::optional<CellEditorResult> result) {
    if (m_finished) return;
    // Set before the hook and close() run: close() leads to closeEvent(), which would otherwise
    // report a second time with no change, and a hook that calls finish() again returns at once.
    m_finished = true;
    if (m_hooks.done) m_hooks.done(std::move(result));
    close();
}

void CellEditorWindow::closeEvent(QCloseEvent* event) {
    // Reached unfinished when the window is closed from its frame or by a direct close(); that
    // counts as no change.
    if (!m_finished) {
        m_finished = true;
        if (m_hooks.done) m_hooks.done(std::nullopt);
    }
    event->accept();
}

void CellEditorWindow::keyPressEvent(QKeyEvent* event) {
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        // Escape in the find bar only hides the bar. With the focus in the text it ends the
        // window, even while the bar is showing.
        if (m_find->isVisible() && m_find->hasFocus()) {
            m_find->hide();
            m_editor->setFocus();
        } else {
            finish(std::nullopt);
        }
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace orvek
