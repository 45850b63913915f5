#pragma once
// The question whether to apply, discard or keep grid edits that aren't saved to the database yet.

#include "AppLogic/Query/ResultEditorState.h"

#include <QString>

class QWidget;

namespace orvek::GridEditPrompt {

// Runs modally through Modal; Cancel also when the alert is closed any other way.
PendingEditsChoice ask(const QString& title, const QString& summary, QWidget* parent = nullptr);

} // namespace orvek::GridEditPrompt
