/*
 * Builds the pane's right-click and quick-fix menus from what the Client reports about the text
 * and selection. The right-click menu is assembled at once and returned to the caller, while the
 * quick-fix menu waits for a background search and opens only if the text has not been edited
 * since. Menu actions can outlive the objects they act on, so those that reach back to this object
 * or the view hold a QPointer and do nothing once it is gone. A fix also carries the edit count it
 * was found at, which lets the Client refuse it on newer text.
 */
#include "OrvekUI/Editor/EditorMenus.h"

#include "Keymaps/KeyChord.h"
#include "Keymaps/KeyCommand.h"
#include "Keymaps/Keymap.h"
#include "OrvekUI/Editor/EditorAids.h"
#include "OrvekUI/Editor/EditorProblems.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "OrvekUI/Editor/WhenReady.h"
#include "OrvekUI/Modal/Modal.h"
#include "SQLKit/Editing/Occurrences.h"
#include "SQLKit/Lexing/LineLexCache.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The connection's context is the menu, so the action's captures go away with it. A key that does
// not parse leaves the item in place without a shortcut.
QAction* item(QMenu* menu, const QString& title, const std::optional<QString>& key,
              std::function<void()> action) {
    auto* a = menu->addAction(title);
    QObject::connect(a, &QAction::triggered, menu, [action = std::move(action)] {
        if (action) action();
    });
    if (key) {
        // Chords arrive in their text form; the menu shows the Linux form beside the title.
        if (const auto chord = KeyChord::parse(*key)) {
            if (const auto combination = chord->qtKeyCombination())
                a->setShortcut(QKeySequence(*combination));
            a->setShortcutVisibleInContextMenu(true);
        }
    }
    return a;
}

} // namespace

EditorMenus::EditorMenus(Client& client, SQLTextView& view, const EditorProblems& problems)
    : m_client(client)
    , m_view(view)
    , m_problems(problems) {}

EditorMenus::~EditorMenus() = default;

void EditorMenus::addExtras(
    std::function<std::vector<std::vector<EditorMenuItem>>(std::optional<QString>)> provider) {
    // An empty provider is dropped here because extras() calls each one unchecked.
    if (provider) m_extras.push_back(std::move(provider));
}

std::vector<std::vector<EditorMenuItem>> EditorMenus::extras(const std::optional<QString>& word) const {
    auto groups = m_client.services()->contextMenuExtras(word);
    for (const auto& provider : m_extras) {
        auto more = provider(word);
        groups.insert(groups.end(), std::make_move_iterator(more.begin()),
                      std::make_move_iterator(more.end()));
    }
    return groups;
}

// The menu is a child of the view and is not shown here; a caller that wants it gone sooner than
// the view must delete it.
QMenu* EditorMenus::contextMenu(qsizetype at) {
    const QString& t = m_client.text();
    at = qBound<qsizetype>(0, at, t.size());
    const TextRange sel = m_client.selection();
    // The selection's end counts as outside: with 3 to 7 selected, a click at 3 keeps it and a
    // click at 7 replaces it with a caret there. An empty selection contains no offset, so the
    // caret then moves to the click.
    if (!(sel.start <= at && at < sel.end)) m_client.setSelection({at, at});
    std::optional<QString> word;
    if (m_client.runsSQL() && !t.isEmpty()) word = Occurrences::name(at, t, &m_client.lexCache());

    auto* menu = new QMenu(&m_view);
    QPointer<EditorMenus> self(this);
    if (m_client.runsSQL()) {
        const auto chord = m_client.services()->keymap().chord(KeyCommand::quickFix);
        item(menu, u"Show Context Actions"_s, chord ? std::optional(chord->description()) : std::nullopt,
             [self] {
                 if (self) self->showQuickFixes();
             });
        menu->addSeparator();
    }
    QPointer<SQLTextView> view(&m_view);
    item(menu, u"Cut"_s, u"⌘X"_s, [view] {
        if (view) view->cut();
    });
    item(menu, u"Copy"_s, u"⌘C"_s, [view] {
        if (view) view->copy();
    });
    item(menu, u"Paste"_s, u"⌘V"_s, [view] {
        if (view) view->paste();
    });
    for (const auto& group : extras(word)) {
        // Skipping empty groups avoids two separators in a row.
        if (group.empty()) continue;
        menu->addSeparator();
        for (const EditorMenuItem& extra : group)
            item(menu, extra.title, extra.key, extra.action);
    }
    return menu;
}

// The menu has no parent, so the caller must delete it. Fixes keep their given order within the
// two passes: A (no bulb), B (bulb), C (no bulb) come out as B, a separator, A, C.
QMenu* EditorMenus::quickFixMenu(const std::vector<QuickFix>& fixes,
                                 std::function<void(const QuickFix&)> apply) {
    auto* menu = new QMenu;
    menu->setToolTipsVisible(true);
    bool addedBulbs = false;
    for (const bool bulbs : {true, false}) {
        bool first = true;
        for (const QuickFix& fix : fixes) {
            if (fix.lightsBulb != bulbs) continue;
            if (first && !bulbs && addedBulbs) menu->addSeparator();
            first = false;
            if (bulbs) addedBulbs = true;
            QAction* a = nullptr;
            if (fix.disabledReason) {
                // The reason beside the title, greyed; the item cannot be chosen.
                a = menu->addAction(fix.title + u"  — "_s + *fix.disabledReason);
                a->setEnabled(false);
                a->setToolTip(*fix.disabledReason);
            } else {
                a = menu->addAction(fix.title);
                // The fix is captured by value, since the caller's vector may be gone when the
                // item is chosen.
                QObject::connect(a, &QAction::triggered, menu, [apply, fix] {
                    if (apply) apply(fix);
                });
            }
        }
    }
    return menu;
}

void EditorMenus::showQuickFixes() {
    if (!m_client.runsSQL()) return;
    // Around the caret in a long text, as the assists pass.
    EditorAssistRequest request = m_client.assistRequest();
    // The count is read in the same main-thread step as the request, so both describe one text. If
    // it is 41 here and a key typed during the search makes it 42, the result is dropped without a
    // beep.
    const quint64 generation = m_client.editCount();
    QPointer<EditorMenus> self(this);
    whenReady(this, QtConcurrent::run(&EditorAids::find, std::move(request)),
              [self, generation](EditorAssists found) {
                  if (!self || self->m_client.editCount() != generation) return;
                  // The rule commands are added only beside fixes: with no fix the beep is the
                  // whole answer.
                  if (found.fixes.empty()) {
                      Modal::beep();
                      return;
                  }
                  // Timers and arriving results run while the menu is open: a fix applies only to
                  // the text it was computed for.
                  QMenu* menu = quickFixMenu(found.fixes, [self, generation](const QuickFix& fix) {
                      if (self) self->m_client.apply(fix, generation);
                  });
                  // The selection may have moved without an edit since the search began, so the
                  // rule commands are for where it starts now.
                  const auto commands = self->analysisCommandItems(self->m_client.selection().start);
                  if (!commands.empty()) {
                      menu->addSeparator();
                      for (const EditorMenuItem& command : commands)
                          item(menu, command.title, command.key, command.action);
                  }
                  Modal::popUp(menu, self->m_client.caretPoint(), self->m_view.viewport());
                  // Nothing after the popup touches `self`, which may have died while the menu was
                  // open. The parentless menu is released here, through the event loop.
                  menu->deleteLater();
              });
}

// Without a handler there are no items. Findings that name no rule are skipped and a repeated rule
// counts once, in the order first found: findings of X, Y and X give four items, Disable and
// Explain for X, then for Y.
std::vector<EditorMenuItem> EditorMenus::analysisCommandItems(qsizetype at) {
    std::vector<EditorMenuItem> items;
    if (!m_problems.onAnalysisCommand()) return items;
    QStringList rules;
    for (const SQLDiagnostic& d : m_client.analysisFindingsAt(at))
        if (d.ruleID && !rules.contains(*d.ruleID)) rules.append(*d.ruleID);
    QPointer<EditorMenus> self(this);
    for (const QString& rule : rules) {
        items.push_back(
            {u"Disable "_s + rule + u" in Settings"_s, std::nullopt, [self, rule] {
                 // The handler is looked up again on the click, because it may have been cleared
                 // since the menu was built.
                 if (self && self->m_problems.onAnalysisCommand())
                     self->m_problems.onAnalysisCommand()({AnalysisRuleCommand::Kind::disable, rule});
             }});
        items.push_back(
            {u"Explain "_s + rule + u"…"_s, std::nullopt, [self, rule] {
                 if (self && self->m_problems.onAnalysisCommand())
                     self->m_problems.onAnalysisCommand()({AnalysisRuleCommand::Kind::explain, rule});
             }});
    }
    return items;
}

} // namespace orvek
