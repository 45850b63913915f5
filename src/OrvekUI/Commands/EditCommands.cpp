#include "OrvekUI/Commands/EditCommands.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QWidget>

namespace orvek::EditCommands {

const char* slotName(EditCommand command) {
    switch (command) {
    case EditCommand::undo:
        return "undo";
    case EditCommand::redo:
        return "redo";
    case EditCommand::cut:
        return "cut";
    case EditCommand::copy:
        return "copy";
    case EditCommand::paste:
        return "paste";
    case EditCommand::selectAll:
        return "selectAll";
    }
    return "";
}

namespace {

// A view given its commands by a helper (a list that copies its rows) holds the taker as one of
// its objects, not as the widget itself.
EditCommandTarget* attachedTarget(QWidget* widget) {
    for (QObject* child : widget->children())
        if (!child->isWidgetType())
            if (auto* target = dynamic_cast<EditCommandTarget*>(child)) return target;
    return nullptr;
}

} // namespace

bool perform(EditCommand command, QWidget* focus) {
    if (!focus) return false;
    if (auto* target = dynamic_cast<EditCommandTarget*>(focus)) return target->performEdit(command);
    if (auto* attached = attachedTarget(focus); attached && attached->performEdit(command)) return true;
    const char* slot = slotName(command);
    const QByteArray signature = QByteArray(slot) + "()";
    if (focus->metaObject()->indexOfMethod(signature.constData()) >= 0)
        return QMetaObject::invokeMethod(focus, slot, Qt::DirectConnection);
    // A pane whose focus lies on a plain part of it (a list it holds) decides for it.
    for (QWidget* w = focus->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (auto* target = dynamic_cast<EditCommandTarget*>(w)) return target->performEdit(command);
    return false;
}

} // namespace orvek::EditCommands
