#include "StudioUI/SettingsPanes/DestructivePrompt.h"

#include "StudioUI/Shell/Modal.h"

#include <QPointer>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace orvek::DestructivePrompt {

QCoro::Task<bool> run(DestructiveConfirmation confirmation, QWidget* window) {
    ModalAlert alert;
    alert.style = ModalAlert::Style::critical;
    alert.text = confirmation.title();
    alert.informativeText = confirmation.message();
    alert.buttons = {u"Run"_s, u"Cancel"_s};
    alert.textField = QString();
    QPointer<QWidget> parent(window);
    QCoro::Task<ModalAnswer> asking = Modal::sheet(alert, parent.data());
    const ModalAnswer answer = co_await std::move(asking);
    co_return answer.isButton(0) && confirmation.accepts(answer.text);
}

} // namespace orvek::DestructivePrompt
