#include "StudioUI/Trace/WindowOpener.h"

#include "StudioUI/Shell/Modal.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::WindowOpener {

void alert(const QString& title, const QString& message, QWidget* parent) {
    ModalAlert a;
    a.text = title;
    a.informativeText = message;
    a.buttons = {u"OK"_s};
    a.style = ModalAlert::Style::warning;
    Modal::run(a, parent);
}

} // namespace orvek::WindowOpener
