#pragma once
// The question before a destructive run: what will change where, and, when the guard asks for it,
// the text the user must type. Runs through Modal, so tests answer it.

#include "AppLogic/Settings/DestructiveConfirmation.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace orvek::DestructivePrompt {

// True only when "Run" was pressed with a text the confirmation accepts.
QCoro::Task<bool> run(DestructiveConfirmation confirmation, QWidget* window);

} // namespace orvek::DestructivePrompt
