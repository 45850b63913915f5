// The right-click menu, the quick-fix menu and the commands that act on the name at the caret:
// declare a variable, rename an alias or variable, comment.
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "OrvekUI/Editor/ScintillaCall.h"
#include "OrvekUI/Editor/WhenReady.h"
#include "OrvekUI/Modal/Modal.h"
#include "SQLKit/Editing/DeclareVariableFix.h"
#include "SQLKit/Editing/LocalRename.h"
#include "SQLKit/Editing/Occurrences.h"
#include "SQLKit/Lexing/CommentToggler.h"
#include "SQLKit/Lexing/EditorText.h"

#include <QMenu>
#include <QScrollBar>
#include <QWidgetAction>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

using Sci = QsciScintillaBase;

namespace {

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

void SQLEditorControllerPrivate::addContextMenuExtras(
    std::function<std::vector<std::vector<EditorMenuItem>>(std::optional<QString>)> provider) {
    if (provider) m_menuExtras.push_back(std::move(provider));
}

std::vector<std::vector<EditorMenuItem>>
SQLEditorControllerPrivate::contextMenuExtras(const std::optional<QString>& word) const {
    auto groups = m_services->contextMenuExtras(word);
    for (const auto& provider : m_menuExtras) {
        auto more = provider(word);
        groups.insert(groups.end(), std::make_move_iterator(more.begin()),
                      std::make_move_iterator(more.end()));
    }
    return groups;
}

QMenu* SQLEditorControllerPrivate::contextMenu(qsizetype at) {
    const QString& t = text();
    at = qBound<qsizetype>(0, at, t.size());
    const TextRange sel = selection();
    if (!(sel.start <= at && at < sel.end)) setSelection({at, at});
    std::optional<QString> word;
    if (runsSQL() && !t.isEmpty()) word = Occurrences::name(at, t, &m_document->lexCache());

    auto* menu = new QMenu(m_view);
    QPointer<SQLEditorControllerPrivate> self(this);
    if (runsSQL()) {
        const auto chord = keymap().chord(KeyCommand::quickFix);
        item(menu, u"Show Context Actions"_s, chord ? std::optional(chord->description()) : std::nullopt,
             [self] {
                 if (self) self->showQuickFixes();
             });
        menu->addSeparator();
    }
    QPointer<SQLTextView> view(m_view);
    item(menu, u"Cut"_s, u"⌘X"_s, [view] {
        if (view) view->cut();
    });
    item(menu, u"Copy"_s, u"⌘C"_s, [view] {
        if (view) view->copy();
    });
    item(menu, u"Paste"_s, u"⌘V"_s, [view] {
        if (view) view->paste();
    });
    for (const auto& group : contextMenuExtras(word)) {
        if (group.empty()) continue;
        menu->addSeparator();
        for (const EditorMenuItem& extra : group)
            item(menu, extra.title, extra.key, extra.action);
    }
    return menu;
}

QMenu* SQLEditorControllerPrivate::quickFixMenu(const std::vector<QuickFix>& fixes,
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
                QObject::connect(a, &QAction::triggered, menu, [apply, fix] {
                    if (apply) apply(fix);
                });
            }
        }
    }
    return menu;
}

void SQLEditorControllerPrivate::showQuickFixes() {
    if (!runsSQL()) return;
    AssistRequest request = assistRequest(); // around the caret in a long text, as the assists pass
    const quint64 generation = m_textGeneration;
    QPointer<SQLEditorControllerPrivate> self(this);
    whenReady(this, QtConcurrent::run(&EditorAids::find, std::move(request)),
              [self, generation](EditorAssists found) {
                  if (!self || self->m_textGeneration != generation) return;
                  if (found.fixes.empty()) {
                      Modal::beep();
                      return;
                  }
                  // Timers and arriving results run while the menu is open: a fix applies only to
                  // the text it was computed for.
                  QMenu* menu = quickFixMenu(found.fixes, [self, generation](const QuickFix& fix) {
                      if (self) self->apply(fix, generation);
                  });
                  const auto commands = self->analysisCommandItems(self->selection().start);
                  if (!commands.empty()) {
                      menu->addSeparator();
                      for (const EditorMenuItem& command : commands)
                          item(menu, command.title, command.key, command.action);
                  }
                  Modal::popUp(menu, self->caretPoint(), self->m_view->viewport());
                  menu->deleteLater();
              });
}

bool SQLEditorControllerPrivate::apply(const QuickFix& fix, std::optional<quint64> generation) {
    if (fix.disabledReason) return false;
    if (generation && *generation != m_textGeneration) return false;
    const TextRange range = fix.edit.range;
    if (range.start < 0 || range.end > text().size() || range.end < range.start) return false;
    const qsizetype caret = fix.caret.value_or(range.start + fix.edit.replacement.size());
    const auto put = editLines(range, fix.edit.replacement);
    if (!put) return false;
    setSelection({put->offset(caret), put->offset(caret)});
    return true;
}

bool SQLEditorControllerPrivate::declareVariable(const QString& name, std::optional<qsizetype> nearLine) {
    const qsizetype anchor = nearLine ? EditorText::offset(*nearLine, text()) : selection().start;
    const auto fix = DeclareVariableFix::fix(QStringList{name}, text(), anchor, schemaContext());
    if (!fix) return false;
    if (!apply(*fix)) return false;
    m_view->setFocus();
    return true;
}

void SQLEditorControllerPrivate::renameAliasOrVariable() {
    if (!runsSQL()) return;
    const QString t = text();
    const qsizetype caret = selection().start;
    const quint64 generation = m_textGeneration;
    QPointer<SQLEditorControllerPrivate> self(this);
    whenReady(this, QtConcurrent::run(LocalRename::target, t, caret),
              [self, t, caret, generation](std::optional<LocalRename::Target> target) {
                  if (!self || self->m_textGeneration != generation) return;
                  if (!target) {
                      Modal::beep();
                      return;
                  }
                  ModalAlert alert;
                  alert.text = u"Rename "_s +
                               (target->kind == LocalRename::Kind::variable ? u"variable "_s : u"alias "_s) +
                               target->name;
                  alert.informativeText = u"Renames its "_s +
                                          QString::number(qsizetype(target->ranges.size())) +
                                          u" uses in this batch. Strings and comments are left alone."_s;
                  alert.buttons = {u"Rename"_s, u"Cancel"_s};
                  alert.style = ModalAlert::Style::informational;
                  alert.textField = target->name;
                  const ModalAnswer answer = Modal::run(alert, self->m_view->window());
                  if (!self || !answer.isButton(0) || self->m_textGeneration != generation) return;
                  const QString name = answer.text;
                  whenReady(self.data(), QtConcurrent::run(LocalRename::rename, t, caret, name),
                            [self, caret, generation](std::optional<QString> renamed) {
                                if (!self || self->m_textGeneration != generation) return;
                                if (!renamed) {
                                    Modal::beep();
                                    return;
                                }
                                const qsizetype at = qMin(caret, renamed->size());
                                self->replaceAll(*renamed, {at, at});
                            });
              });
}

void SQLEditorControllerPrivate::comment(bool on) {
    applyChange(on ? CommentToggler::comment(text(), selection())
                   : CommentToggler::uncomment(text(), selection()));
}

QPoint SQLEditorControllerPrivate::caretPoint() const {
    const qint64 p = sci(m_view, Sci::SCI_GETCURRENTPOS);
    const int x = int(sci(m_view, Sci::SCI_POINTXFROMPOSITION, 0, p));
    const int y =
        int(sci(m_view, Sci::SCI_POINTYFROMPOSITION, 0, p)) + int(sci(m_view, Sci::SCI_TEXTHEIGHT, 0));
    return {x, y};
}

QRect SQLEditorControllerPrivate::characterRect(qsizetype at) const {
    const qsizetype n = text().size();
    const qsizetype start = std::min(at, std::max<qsizetype>(n - 1, 0));
    const qsizetype end = n == 0 ? start : start + 1;
    const qint64 from = m_positions.position(start);
    const qint64 to = m_positions.position(end);
    const int x = int(sci(m_view, Sci::SCI_POINTXFROMPOSITION, 0, from));
    const int y = int(sci(m_view, Sci::SCI_POINTYFROMPOSITION, 0, from));
    const qint64 line = sci(m_view, Sci::SCI_LINEFROMPOSITION, from);
    const int height = int(sci(m_view, Sci::SCI_TEXTHEIGHT, line));
    int right = int(sci(m_view, Sci::SCI_POINTXFROMPOSITION, 0, to));
    // The next glyph on another line (or none): the rectangle narrows to the minimum.
    if (sci(m_view, Sci::SCI_LINEFROMPOSITION, to) != line) right = x;
    return QRect(x, y, std::max(1, right - x), height);
}

QWidget* SQLEditorControllerPrivate::view() const {
    return m_view;
}

QPoint SQLEditorControllerPrivate::viewportToGlobal(QPoint point) const {
    return m_view->viewport()->mapToGlobal(point);
}

int SQLEditorControllerPrivate::heightForAllLines() const {
    const int lines = std::max(1, m_view->lines());
    const int line = std::max(1, m_view->textHeight(0));
    const QScrollBar* across = m_view->horizontalScrollBar();
    return (lines + 1) * line + 2 * m_view->frameWidth() +
           (across && across->isVisible() ? across->height() : 0);
}

void SQLEditorControllerPrivate::setReadOnly(bool on) {
    m_view->setReadOnly(on);
}

bool SQLEditorControllerPrivate::isTakingTextIn() const {
    return m_view->isLoading();
}

std::vector<EditorMenuItem> SQLEditorControllerPrivate::analysisCommandItems(qsizetype at) {
    std::vector<EditorMenuItem> items;
    if (!m_problems->onAnalysisCommand()) return items;
    QStringList rules;
    for (const SQLDiagnostic& d : analysisFindingsAt(at))
        if (d.ruleID && !rules.contains(*d.ruleID)) rules.append(*d.ruleID);
    QPointer<SQLEditorControllerPrivate> self(this);
    for (const QString& rule : rules) {
        items.push_back(
            {u"Disable "_s + rule + u" in Settings"_s, std::nullopt, [self, rule] {
                 if (self && self->m_problems->onAnalysisCommand())
                     self->m_problems->onAnalysisCommand()({AnalysisRuleCommand::Kind::disable, rule});
             }});
        items.push_back(
            {u"Explain "_s + rule + u"…"_s, std::nullopt, [self, rule] {
                 if (self && self->m_problems->onAnalysisCommand())
                     self->m_problems->onAnalysisCommand()({AnalysisRuleCommand::Kind::explain, rule});
             }});
    }
    return items;
}

} // namespace orvek
