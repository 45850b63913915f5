/*
 * Builds the question about a trace's unsaved events and turns the modal answer into a choice;
 * ask() reads the answer by button position, so it depends on the button order alert() sets.
 */
#include "StudioUI/Trace/TraceSavePrompt.h"

#include "AppLogic/Trace/TraceViewModel.h"
#include "OrvekUI/Modal/Modal.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::TraceSavePrompt {

ModalAlert alert(const TraceViewModel& model, Moment moment) {
    ModalAlert a;
    a.text = u"Save the trace \u201C"_s + model.title() +
             (moment == Moment::quitting ? u"\u201D before quitting?"_s : u"\u201D?"_s);
    const qsizetype count = model.heldEventCount();
    // Noun and verb follow the count: 1 gives "captured event is", while 0 or 2 gives "captured
    // events are".
    a.informativeText = TraceViewModel::grouped(count) +
                        (count == 1 ? u" captured event is"_s : u" captured events are"_s) +
                        u" not saved. They will be lost if you don't save them."_s;
    a.buttons = {u"Save"_s, u"Don't Save"_s, u"Cancel"_s};
    return a;
}

Choice ask(const TraceViewModel& model, Moment moment, QWidget* window) {
    const ModalAnswer answer = Modal::run(alert(model, moment), window);
    if (answer.isButton(0)) return Choice::save;
    if (answer.isButton(1)) return Choice::discard;
    return Choice::cancel;
}

} // namespace orvek::TraceSavePrompt
