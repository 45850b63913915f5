#pragma once
// Settling what a tab would lose before it closes, in this order: an open transaction on its
// session, pending grid edits, unsaved text. A cancel at any step stops the close. The prompts are
// the window's; this holds the decisions and their order. Main thread only.

#include <QPointer>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace orvek {

class EditorTabModel;

enum class OpenTransactionChoice { commit, rollback, cancel };

struct TransactionDecision {
    QPointer<EditorTabModel> tab;
    OpenTransactionChoice choice = OpenTransactionChoice::cancel;
};

enum class CloseQuestion { saveChanges, closeWithoutSaving };
enum class CloseAnswer { save, discard, cancel };

namespace TransactionGuard {

using Ask = std::function<QCoro::Task<OpenTransactionChoice>(EditorTabModel&)>;

// Asks for each tab in order; none as soon as one answer is cancel (later tabs are not asked).
QCoro::Task<std::optional<std::vector<TransactionDecision>>> decide(std::vector<EditorTabModel*> tabs,
                                                                    Ask ask);

// Commits or rolls back each tab's transaction, one after the other; returns the tabs whose
// transaction is still open (a cancel or a failed commit or rollback), in decision order. Tabs
// without a run model are skipped.
QCoro::Task<std::vector<EditorTabModel*>> resolve(std::vector<TransactionDecision> decisions);

} // namespace TransactionGuard

namespace TabClosing {

using TabStep = std::function<QCoro::Task<bool>(EditorTabModel&)>;
using AskClose = std::function<QCoro::Task<CloseAnswer>(EditorTabModel&, CloseQuestion)>;
using CloseNow = std::function<void(EditorTabModel&)>;

// The unsaved-text question: none when nothing would be lost.
std::optional<CloseQuestion> question(bool needsCloseConfirmation, bool hasFile);
std::optional<CloseQuestion> question(const EditorTabModel& tab);

// Asks the question (when there is one) and closes the tab unless the answer or the save says no.
QCoro::Task<bool> confirm(EditorTabModel& tab, std::optional<CloseQuestion> question, AskClose ask,
                          TabStep save, CloseNow close);

// Settles the transaction (when one may be open), then the pending edits, then the text. False,
// without prompting, when a close of this tab is already in progress.
QCoro::Task<bool> close(EditorTabModel& tab, TabStep settle, TabStep settleEdits, TabStep confirm);

// Closes tabs in order and stops at the first that stays open.
QCoro::Task<bool> closeEach(std::vector<EditorTabModel*> tabs, TabStep settle, TabStep settleEdits,
                            TabStep confirm);

bool isClosing(const EditorTabModel& tab);

} // namespace TabClosing
} // namespace orvek
