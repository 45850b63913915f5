/*
 * Edits the user's snippets in a list beside a small form, saving after each change. m_snippets is
 * the working copy and m_selection names the chosen snippet by its id, not by its row. An edit
 * goes from a field into the selected snippet, then through changed(), which saves and redraws the
 * list and the form. Redrawing blocks the widgets' signals so that it isn't taken for another
 * edit. reload() replaces the working copy with what the store holds.
 */
#include "StudioUI/Settings/SnippetSettingsPane.h"

#include "StudioUI/Settings/SettingsText.h"
#include "StudioUI/Shell/SnippetSheetState.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

// Builds the widgets and connects them, then draws whatever m_snippets holds; the store is first
// read by reload().
SnippetSettingsPane::SnippetSettingsPane(const QString& supportDirectory, std::shared_ptr<TimeSource> time,
                                         SnippetSheetState* sheetSaves, QWidget* parent)
    : QWidget(parent)
    , m_store(supportDirectory, std::move(time)) {
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* splitter = new QSplitter(Qt::Horizontal, this);

    m_list = new QTreeWidget(splitter);
    m_list->setMinimumWidth(180);
    m_list->setColumnCount(2);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    // With the last section's stretching off, the trigger column takes the spare width and the
    // "built-in" or "yours" column stays as wide as its text.
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // No current item leaves m_selection as it was; only select() and remove() clear it.
        if (!item) return;
        m_selection = item->data(0, Qt::UserRole).toString();
        refreshEditor();
    });

    auto* right = new QWidget(splitter);
    right->setMinimumWidth(360);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setSpacing(8);
    m_editorStack = new QStackedWidget(right);
    auto* none = new QLabel(tr("Select a snippet"));
    none->setForegroundRole(QPalette::PlaceholderText);
    none->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Page 0 is this hint and page 1 the form; refreshEditor() picks them by these numbers, so the
    // order of the addWidget calls matters.
    m_editorStack->addWidget(none);
    auto* editor = new QWidget;
    auto* editorLayout = new QVBoxLayout(editor);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->setSpacing(8);
    m_trigger = new QLineEdit(editor);
    m_trigger->setPlaceholderText(tr("Trigger"));
    m_description = new QLineEdit(editor);
    m_description->setPlaceholderText(tr("Description"));
    m_body = new QPlainTextEdit(editor);
    m_body->setFont(mono);
    m_body->setMinimumHeight(140);
    editorLayout->addWidget(m_trigger);
    editorLayout->addWidget(m_description);
    editorLayout->addWidget(m_body, 1);
    editorLayout->addWidget(SettingsText::help(
        tr("Placeholders: $CURSOR$, $SELECTEDTEXT$, $DATE$, $USER$, ${1:name} (Tab moves between them).")));
    m_editorStack->addWidget(editor);
    rightLayout->addWidget(m_editorStack, 1);

    auto* buttons = new QHBoxLayout;
    m_add = new QPushButton(tr("Add"), right);
    m_delete = new QPushButton(tr("Delete"), right);
    m_errorLabel = new QLabel(right);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextFormat(Qt::PlainText);
    QPalette red = m_errorLabel->palette();
    red.setColor(QPalette::WindowText, QColor(0xd7, 0x26, 0x1e));
    m_errorLabel->setPalette(red);
    QFont caption = m_errorLabel->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_errorLabel->setFont(caption);
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    buttons->addWidget(m_errorLabel, 1);
    buttons->addStretch(); // the buttons keep their size while no error shows
    rightLayout->addLayout(buttons);
    splitter->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);

    connect(m_add, &QPushButton::clicked, this, &SnippetSettingsPane::add);
    connect(m_delete, &QPushButton::clicked, this, &SnippetSettingsPane::remove);
    // textEdited comes only from the user's typing, not from setText(). As selected() searches by
    // id, m_selection has to change together with the id, or the redraw in changed() would find
    // nothing and hide the form in the middle of a word.
    connect(m_trigger, &QLineEdit::textEdited, this, [this](const QString& text) {
        Snippet* snippet = selected();
        if (!snippet || snippet->isBuiltIn) return;
        snippet->id = text;
        m_selection = text; // the row stays selected
        changed();
    });
    connect(m_description, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (Snippet* snippet = selected()) {
            snippet->description = text;
            changed();
        }
    });
    // textChanged, unlike textEdited, also fires when the text is set by code, hence the
    // comparison with the stored body. Clearing isBuiltIn makes save() include the snippet and
    // lets the next refresh enable its trigger field and the Delete button.
    connect(m_body, &QPlainTextEdit::textChanged, this, [this] {
        Snippet* snippet = selected();
        if (!snippet || snippet->body == m_body->toPlainText()) return;
        snippet->body = m_body->toPlainText();
        snippet->isBuiltIn = false; // an edited built-in becomes the user's own
        changed();
    });
    // A snippet saved from the New Snippet sheet shows at once.
    if (sheetSaves) connect(sheetSaves, &SnippetSheetState::savesChanged, this, &SnippetSettingsPane::reload);
    refreshList();
}

void SnippetSettingsPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    reload();
}

// If the store can't deliver its snippets, the list falls back to the built-in ones. The selection
// is kept by id, so the same snippet stays chosen if it is still there; otherwise the form gives
// way to the hint.
void SnippetSettingsPane::reload() {
    auto all = m_store.all();
    m_snippets = all ? std::move(*all) : Snippets::builtIn();
    // What the read set aside (a damaged file, or entries it couldn't read), or found damaged and had
    // to leave in place, the error line says, unless the window said it already.
    if (const auto notice = m_store.takeSetAsideNotice()) m_error = *notice;
    refreshList();
}

void SnippetSettingsPane::select(const std::optional<QString>& id) {
    m_selection = id;
    refreshList();
}

// The pointer leads into m_snippets, so it is good only until that vector is added to, erased from
// or replaced. When two snippets share an id the first one counts, the same one refreshList()
// marks as current.
Snippet* SnippetSettingsPane::selected() {
    if (!m_selection) return nullptr;
    for (Snippet& snippet : m_snippets)
        if (snippet.id == *m_selection) return &snippet;
    return nullptr;
}

void SnippetSettingsPane::add() {
    auto taken = [this](const QString& id) {
        return std::any_of(m_snippets.begin(), m_snippets.end(),
                           [&id](const Snippet& s) { return s.id == id; });
    };
    // Takes the lowest free number, with built-in ids counted as taken: beside "my1" and "my3" the
    // new snippet is "my2".
    int n = 1;
    while (taken(u"my"_s + QString::number(n)))
        ++n;
    Snippet snippet;
    snippet.id = u"my"_s + QString::number(n);
    snippet.body = u"SELECT $CURSOR$"_s;
    snippet.description = tr("My snippet");
    m_snippets.push_back(snippet);
    m_selection = snippet.id;
    changed();
}

void SnippetSettingsPane::remove() {
    const Snippet* snippet = selected();
    if (!snippet || snippet->isBuiltIn) return;
    // A copy of the id, since snippet points into the vector that the next line erases from. A
    // built-in snippet with the same id stays.
    const QString id = *m_selection;
    std::erase_if(m_snippets, [&id](const Snippet& s) { return !s.isBuiltIn && s.id == id; });
    m_selection.reset();
    changed();
}

// Saving comes first because a failure sets m_error, which refreshList() then shows.
void SnippetSettingsPane::changed() {
    save();
    refreshList();
}

void SnippetSettingsPane::save() {
    // A file that can't be read and couldn't be set aside is never written over: the store refuses.
    std::vector<Snippet> own;
    // Works on copies, so moving them into own leaves m_snippets whole for the redraw that
    // follows.
    for (Snippet snippet : m_snippets)
        if (!snippet.isBuiltIn) {
            snippet.isBuiltIn = false;
            own.push_back(std::move(snippet));
        }
    // The store gets the full set of the user's snippets each time, so a deleted one is simply
    // absent from it.
    if (auto saved = m_store.saveUser(own); !saved) m_error = saved.error();
}

void SnippetSettingsPane::refreshList() {
    {
        // Clearing the tree and setting its current item would otherwise run the selection handler
        // halfway through the rebuild. With that handler silent, refreshEditor() is called
        // directly at the end.
        const QSignalBlocker blocker(m_list);
        m_list->clear();
        const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        QTreeWidgetItem* current = nullptr;
        for (const Snippet& snippet : m_snippets) {
            auto* item =
                new QTreeWidgetItem(m_list, {snippet.id, snippet.isBuiltIn ? tr("built-in") : tr("yours")});
            // The selection handler reads the id back from here.
            item->setData(0, Qt::UserRole, snippet.id);
            item->setFont(0, mono);
            item->setForeground(1, palette().brush(QPalette::PlaceholderText));
            if (!current && m_selection && snippet.id == *m_selection) current = item;
        }
        // Null when nothing is selected or the id is gone, which leaves no row current.
        m_list->setCurrentItem(current);
    }
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    refreshEditor();
}

// Runs after every keystroke as well as on a new selection, so it must not disturb a field being
// typed in.
void SnippetSettingsPane::refreshEditor() {
    const Snippet* snippet = selected();
    m_delete->setEnabled(snippet && !snippet->isBuiltIn);
    m_editorStack->setCurrentIndex(snippet ? 1 : 0);
    if (!snippet) return;
    const QSignalBlocker triggerBlock(m_trigger);
    const QSignalBlocker descriptionBlock(m_description);
    const QSignalBlocker bodyBlock(m_body);
    // Each field is written only when its text differs: setting it again would move the cursor
    // while the user types, and in the body would also drop the undo history.
    if (m_trigger->text() != snippet->id) m_trigger->setText(snippet->id);
    m_trigger->setEnabled(!snippet->isBuiltIn);
    if (m_description->text() != snippet->description) m_description->setText(snippet->description);
    if (m_body->toPlainText() != snippet->body) m_body->setPlainText(snippet->body);
}

} // namespace orvek
