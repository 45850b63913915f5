/*
 * Builds the form in code and sends each edit of the trigger or the expansion through follow(),
 * which works out the message, the Save button's caption and whether it is enabled. A press of
 * Save goes through press(), which checks the fields again and asks before a replacement, then to
 * save(), which writes to the store and closes the sheet only on success. existing() and canSave()
 * work from the fields on each call, so nothing has to be kept in step between edits.
 */
#include "StudioUI/Tabs/NewSnippetSheet.h"

#include "AppLogic/Workspace/FavoritesStore.h"
#include "AppLogic/Workspace/WindowStores.h"
#include "OrvekUI/Modal/Modal.h"
#include "SQLKit/Snippets/SnippetTriggers.h"
#include "SQLKit/Snippets/Snippets.h"
#include "StudioUI/Hubs/EditorAlerts.h"
#include "StudioUI/Shell/SnippetSheetState.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// Problems in red and warnings in orange, each also told by its words (and the warning's sign).
const QColor problemRed(0xd7, 0x26, 0x1e);
const QColor warningOrange(0xc9, 0x6a, 0x00);

} // namespace

NewSnippetSheet* NewSnippetSheet::openOver(QWidget* window, WindowStores& model, SnippetSheetState& saves,
                                           const QString& body) {
    if (!window) return nullptr;
    // A rejected sheet is deleted later by the event loop, so it can still be a child here;
    // isVisible() skips those already closed.
    for (auto* open : window->findChildren<NewSnippetSheet*>(Qt::FindDirectChildrenOnly))
        if (open->isVisible()) open->reject();
    auto* sheet = new NewSnippetSheet(model, saves, body, window);
    // The returned pointer is not the caller's to delete, and it dangles once the sheet has closed
    // and been deleted.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

NewSnippetSheet* NewSnippetSheet::newestOver(const QWidget* window) {
    // Children keep their creation order, so the last one is the latest request.
    const auto sheets = window->findChildren<NewSnippetSheet*>(Qt::FindDirectChildrenOnly);
    return sheets.isEmpty() ? nullptr : sheets.last();
}

NewSnippetSheet::NewSnippetSheet(WindowStores& model, SnippetSheetState& saves, const QString& body,
                                 QWidget* parent)
    : QDialog(parent)
    , m_model(model)
    , m_saves(saves) {
    setWindowTitle(u"New Snippet"_s);
    setWindowModality(Qt::WindowModal);
    setFixedWidth(440);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto* title = new QLabel(u"New Snippet"_s, this);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    column->addWidget(title);

    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* form = new QFormLayout;
    m_trigger = new QLineEdit(this);
    m_trigger->setPlaceholderText(u"se"_s);
    m_trigger->setFont(mono);
    form->addRow(u"Trigger"_s, m_trigger);
    m_message = new QLabel(this);
    m_message->setObjectName(u"snippetMessage"_s);
    QFont caption = m_message->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_message->setFont(caption);
    m_message->setWordWrap(true);
    form->addRow(QString(), m_message);
    m_expansion = new QPlainTextEdit(this);
    m_expansion->setPlaceholderText(u"select * from "_s);
    m_expansion->setFont(mono);
    // Tab moves on to the description, so a tab character can't be typed into the expansion,
    // though a pasted one stays.
    m_expansion->setTabChangesFocus(true);
    const int line = QFontMetrics(mono).lineSpacing();
    // Room for three to ten lines plus 12 pixels: with a line spacing of 16, from 60 to 172 pixels
    // high.
    m_expansion->setMinimumHeight(line * 3 + 12);
    m_expansion->setMaximumHeight(line * 10 + 12);
    form->addRow(u"Expands to"_s, m_expansion);
    m_about = new QLineEdit(this);
    m_about->setPlaceholderText(u"Optional"_s);
    form->addRow(u"Description"_s, m_about);
    column->addLayout(form);

    auto* help =
        new QLabel(u"Type the trigger in a query and press Tab to expand it. Put $CURSOR$ where the caret "
                   u"should land; without it the caret goes to the end."_s,
                   this);
    help->setWordWrap(true);
    help->setFont(caption);
    help->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(help);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(u"Cancel"_s, this);
    m_save = new QPushButton(u"Save"_s, this);
    // Enter in a one-line field presses Save; Cancel gives up autoDefault so that it doesn't
    // become the default button when it gets focus.
    m_save->setDefault(true);
    m_save->setAutoDefault(true);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { press(); });
    connect(m_trigger, &QLineEdit::textChanged, this, [this] { follow(); });
    connect(m_expansion, &QPlainTextEdit::textChanged, this, [this] { follow(); });
    m_expansion->setPlainText(body);
    // Sets the message and the button for the starting fields without relying on setPlainText() to
    // signal a change. follow() writes to m_message and m_save, so both must exist by now.
    follow();
}

std::optional<Snippet> NewSnippetSheet::existing() const {
    const QString trigger = m_trigger->text();
    if (trigger.isEmpty()) return std::nullopt;
    std::vector<Snippet> all = Snippets::builtIn();
    // A list read from the store takes the place of the built-in one; the two are not merged.
    if (const SnippetStore* store = m_model.snippets())
        if (auto read = store->all()) all = std::move(*read);
    return SnippetTriggers::existing(trigger, all);
}

// Only a problem or an empty expansion blocks saving: a warning doesn't, and an expansion of a
// single space counts as text.
bool NewSnippetSheet::canSave() const {
    return !SnippetTriggers::problem(m_trigger->text()) && !m_expansion->toPlainText().isEmpty();
}

void NewSnippetSheet::follow() {
    const QString trigger = m_trigger->text();
    // Looked up on edits of the expansion too, so each keystroke there also reads the store.
    const std::optional<Snippet> replaced = existing();
    QString text;
    QColor colour;
    // An empty trigger shows no problem, so a fresh sheet doesn't open in red, though canSave()
    // still puts the empty text to the check. A problem hides any warning.
    if (const auto problem = trigger.isEmpty() ? std::nullopt : SnippetTriggers::problem(trigger)) {
        text = *problem;
        colour = problemRed;
    } else if (const auto warning = replaced ? SnippetTriggers::warning(*replaced) : std::nullopt) {
        text = u"\u26A0 "_s + *warning;
        colour = warningOrange;
    }
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
    QPalette p = m_message->palette();
    // With no message the label keeps its last colour, which doesn't show because the label is
    // hidden.
    if (colour.isValid()) p.setColor(QPalette::WindowText, colour);
    m_message->setPalette(p);
    // The caption follows the match alone, so it can read Replace while the button is disabled, as
    // when the expansion is empty.
    m_save->setText(replaced ? u"Replace\u2026"_s : u"Save"_s);
    m_save->setEnabled(canSave());
}

void NewSnippetSheet::press() {
    if (!canSave()) return;
    // Read again rather than taken from the caption, since the store may have changed after the
    // last edit.
    const std::optional<Snippet> replaced = existing();
    if (!replaced) {
        save();
        return;
    }
    ModalAlert confirm;
    confirm.style = ModalAlert::Style::warning;
    confirm.text = u"Replace the snippet \u201C"_s + replaced->id + u"\u201D?"_s;
    confirm.informativeText = SnippetTriggers::warning(*replaced).value_or(QString());
    confirm.buttons = {u"Replace"_s, u"Cancel"_s};
    // Button 0 is Replace by its place in the list above, so the order there and this index must
    // change together.
    if (Modal::run(confirm, this).isButton(0)) save();
}

void NewSnippetSheet::save() {
    Snippet snippet;
    snippet.id = m_trigger->text();
    snippet.body = m_expansion->toPlainText();
    snippet.description = m_about->text();
    snippet.isBuiltIn = false;
    const SnippetStore* store = m_model.snippets();
    // A window without a store takes the same path as a failed add: a warning, and the sheet stays
    // open.
    const std::expected<void, QString> added =
        store ? store->add(snippet) : std::unexpected(u"This window keeps no snippets of its own."_s);
    if (!added) {
        EditorAlerts::warn(u"Snippet not saved"_s, added.error(), this);
        return;
    }
    // Counted before accept(), so whatever reacts to the sheet's closing already sees the new
    // count.
    m_saves.noteSaved();
    accept();
}

} // namespace orvek
