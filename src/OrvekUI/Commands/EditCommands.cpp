#include "OrvekUI/Commands/EditCommands.h"

#include <QByteArray>
#include <QMetaObject>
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

bool perform(EditCommand command, QWidget* focus) {
    if (!focus) return false;
    if (auto* target = dynamic_cast<EditCommandTarget*>(focus)) return target->performEdit(command);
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
