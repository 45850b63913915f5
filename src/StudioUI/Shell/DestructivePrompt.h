#pragma once
// The question before a destructive run: what will change where, and, when the guard asks for it,
// the name the user must type before Run can be pressed. Runs through Modal, so tests answer it.

#include "AppLogic/Settings/DestructiveConfirmation.h"
#include "OrvekUI/Modal/ModalAlert.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace orvek::DestructivePrompt {

// The alert asked: critical on a production connection, a warning on every other; "Run" first,
// "Cancel" second; a name field, checked by the confirmation, only when a name must be typed.
ModalAlert alert(const DestructiveConfirmation& confirmation);

// True only when "Run" was pressed with a text the confirmation accepts; any other answer, a
// window closed meanwhile included, is false.
QCoro::Task<bool> run(DestructiveConfirmation confirmation, QWidget* window);

} // namespace orvek::DestructivePrompt
