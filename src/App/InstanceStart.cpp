/*
 * Turns the result of SingleInstance::claim into the outcome of a start, reporting a failure
 * before it returns.
 */
#include "App/InstanceStart.h"

#include "OrvekUI/Modal/Modal.h"

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace orvek::InstanceStart {

Outcome claim(SingleInstance& instance, const InstanceMessage& message, SingleInstance::Folder folder,
              int waitMilliseconds) {
    const auto role = instance.claim(message, waitMilliseconds, folder);
    if (role) return *role == SingleInstance::Role::handedOver ? Outcome::handedOver : Outcome::primary;
    std::fprintf(stderr, "%s\n", qPrintable(role.error()));
    ModalAlert alert;
    alert.text = role.error();
    // The claim can also fail while this start holds the folder, for example when listening on the
    // socket fails. This advice concerns another holder, so the alert then carries the error
    // alone.
    if (folder == SingleInstance::Folder::heldByAnother)
        alert.informativeText = u"Your open tabs, connections and settings stay with the running one. "
                                "Wait until it answers, or quit it, then start Orvek Riva Dovero again."_s;
    alert.style = ModalAlert::Style::warning;
    Modal::run(alert, nullptr);
    return Outcome::refused;
}

} // namespace orvek::InstanceStart
