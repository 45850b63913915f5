/*
 * Each action hands its arguments to the installed function when there is one. Without it, the two
 * documentation actions show an informational alert that names the tool, while locating only
 * beeps.
 */
#include "StudioUI/Tools/ObjectActions.h"

#include "StudioUI/Shell/Modal.h"

#include <QApplication>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {
void notYet(const QString& tool, QWidget* window) {
    ModalAlert alert;
    alert.text = tool;
    alert.informativeText = u"This tool isn't available in this version yet."_s;
    alert.buttons = {u"OK"_s};
    alert.style = ModalAlert::Style::informational;
    Modal::run(alert, window);
}
} // namespace

void ObjectActions::show(const DBObjectName& object, DependencyDirection direction, const QUuid& serverID,
                         QWidget* window) {
    if (m_functions.show) {
        m_functions.show(object, direction, serverID);
        return;
    }
    notYet(direction == DependencyDirection::usages ? u"Find Usages"_s : u"Dependencies"_s, window);
}

void ObjectActions::quickDoc(const DBObjectName& object, const QUuid& serverID, QWidget* anchor) {
    if (m_functions.quickDoc) {
        m_functions.quickDoc(object, serverID, anchor);
        return;
    }
    // The alert wants a window, so the anchor's top-level window is used; an anchor may be null
    // here, and then the alert gets no window.
    notYet(u"Quick Documentation"_s, anchor ? anchor->window() : nullptr);
}

QCoro::Task<> ObjectActions::locate(EditorWindowModel& editor) {
    if (m_functions.locate) {
        // The task is held in a local, so it lives in this coroutine's frame until the awaited
        // work ends.
        QCoro::Task<> job = m_functions.locate(editor);
        co_await std::move(job);
        co_return;
    }
    QApplication::beep();
}

} // namespace orvek
