/*
 * Fills a warning-style alert, the title as its main text and the message as the detail below, and
 * runs it over the given parent.
 */
#include "StudioUI/Hubs/EditorAlerts.h"

#include "OrvekUI/Modal/Modal.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::EditorAlerts {

void warn(const QString& title, const QString& message, QWidget* parent) {
    ModalAlert alert;
    alert.style = ModalAlert::Style::warning;
    alert.text = title;
    alert.informativeText = message;
    alert.buttons = {u"OK"_s};
    Modal::run(alert, parent);
}

} // namespace orvek::EditorAlerts
