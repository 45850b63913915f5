#include "ToolsUI/Modal/ToolModal.h"

namespace orvek::ToolModal {

// Process-wide by design: the seam the tool views share; set once at start, main thread only.
AlertRunner& runAlert() {
    static AlertRunner runner = [](const ModalAlert&, QWidget*) { return ModalAnswer{}; };
    return runner;
}

FileChooser& chooseFiles() {
    static FileChooser chooser = [](const ModalFileRequest&, QWidget*) { return QStringList{}; };
    return chooser;
}

} // namespace orvek::ToolModal
