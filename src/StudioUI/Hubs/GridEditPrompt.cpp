/*
 * Asks through a three-button alert and maps the answer to a choice.
 */
#include "StudioUI/Hubs/GridEditPrompt.h"

#include "OrvekUI/Modal/Modal.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::GridEditPrompt {

PendingEditsChoice ask(const QString& title, const QString& summary, QWidget* parent) {
    ModalAlert alert;
    alert.style = ModalAlert::Style::informational;
    alert.text = u"Apply your changes to \u201C"_s + title + u"\u201D?"_s;
    alert.informativeText = u"The grid has changes that aren't saved to the database ("_s + summary + u")."_s;
    alert.buttons = {u"Apply"_s, u"Discard"_s, u"Cancel"_s};
    const ModalAnswer answer = Modal::run(alert, parent);
    // The numbers are positions in alert.buttons above, so reordering the buttons means changing
    // these tests too.
    if (answer.isButton(0)) return PendingEditsChoice::apply;
    if (answer.isButton(1)) return PendingEditsChoice::discard;
    // Cancel is the fallback, so an answer that is neither button 0 nor 1 applies and discards
    // nothing.
    return PendingEditsChoice::cancel;
}

} // namespace orvek::GridEditPrompt
