#pragma once
// Where an Edit command goes: to the focused widget when it takes it itself (an EditCommandTarget),
// else to a taker attached to it as one of its objects (RowsCopy), else to the focused widget's own
// slot of the command's name (line edits, text edits, the code editor, and Select All of the item
// views), else to the nearest parent that is an EditCommandTarget; a command none of them has does
// nothing. The command is never sent back as its key: a key event sent to a widget passes the
// window's shortcuts first, which would run the same item again.

#include "OrvekUI/Commands/EditCommand.h"

class QWidget;

namespace orvek::EditCommands {

// The slot of the text widgets that does `command`: "undo", "redo", "cut", "copy", "paste",
// "selectAll".
const char* slotName(EditCommand command);

// Does `command` in `focus` or its nearest taker; false when none has it (nothing happened).
bool perform(EditCommand command, QWidget* focus);

} // namespace orvek::EditCommands
