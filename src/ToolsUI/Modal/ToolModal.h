#pragma once
// The tool views' own replaceable alert runner and file chooser. The tool views call these and
// nothing else; the application points both at Modal when it starts (Modal::installForTools), so
// their alerts and choosers follow the same rules as every other window's. Main thread only.

#include "ToolsUI/Modal/ModalAlert.h"

#include <QStringList>

#include <functional>

class QWidget;

namespace orvek::ToolModal {

using AlertRunner = std::function<ModalAnswer(const ModalAlert&, QWidget* parent)>;
using FileChooser = std::function<QStringList(const ModalFileRequest&, QWidget* parent)>;

// Until installed: an alert answers Cancel and a chooser chooses nothing.
AlertRunner& runAlert();
FileChooser& chooseFiles();

} // namespace orvek::ToolModal
