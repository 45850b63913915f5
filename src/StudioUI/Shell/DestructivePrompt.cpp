/*
 * Turns a confirmation into an alert and the answer to that alert into a yes or no. The
 * confirmation checks the typed text twice, first through the alert's own callback and then on the
 * final answer.
 */
#include "StudioUI/Shell/DestructivePrompt.h"

#include "OrvekUI/Modal/Modal.h"

#include <QPointer>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace orvek::DestructivePrompt {

ModalAlert alert(const DestructiveConfirmation& confirmation) {
    ModalAlert alert;
    alert.style = confirmation.environment == ConnectionColorTag::production ? ModalAlert::Style::critical
                                                                             : ModalAlert::Style::warning;
    alert.text = confirmation.title();
    alert.informativeText = confirmation.message();
    // The order matters: run() takes button 0 as consent.
    alert.buttons = {u"Run"_s, u"Cancel"_s};
    if (const auto& required = confirmation.requiredText) {
        alert.textField = QString();
        alert.textFieldPlaceholder = *required;
        alert.textFieldAccessibleName = u"Type "_s + *required + u" to run"_s;
        // Captured by value, because the alert and its callback can outlive the reference passed
        // in.
        alert.textAccepted.accepts = [confirmation](const QString& typed) {
            return confirmation.accepts(typed);
        };
    }
    return alert;
}

// Taken by value, so the confirmation is still there after the await.
QCoro::Task<bool> run(DestructiveConfirmation confirmation, QWidget* window) {
    QPointer<QWidget> parent(window);
    QCoro::Task<ModalAnswer> asking = Modal::sheet(alert(confirmation), parent.data());
    const ModalAnswer answer = co_await std::move(asking);
    // Without a field nothing is required, and the empty text is accepted.
    co_return answer.isButton(0) && confirmation.accepts(answer.text);
}

} // namespace orvek::DestructivePrompt
