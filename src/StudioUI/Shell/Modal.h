#pragma once
// The one way every window runs its alerts and file choosers.
//
// Ordinary runs show them modally and use what the user chose. In a test host (switched on by the
// test binary's main, never guessed from the binary's name) nothing is shown: each alert or chooser
// is recorded in `shown`, and answered by the next queued answer, or by Cancel when none is
// queued, so an unanswered confirmation never proceeds. Choosers answered OK return the chosen
// paths the test set. Main thread only.

#include "ToolsUI/Modal/ModalAlert.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

class QWidget;

namespace orvek::Modal {

using Shown = std::variant<ModalAlert, ModalFileRequest>;

void setTestHost(bool on);
bool isTestHost();

// Test host only: what was asked, in order; answers handed out in order, then Cancel.
const std::vector<Shown>& shown();
void clearShown();
void queueAnswer(ModalAnswer answer);
void queueAnswer(int response);
void clearAnswers();
// What a chooser answered OK yields: all of them for several files, else the first.
void setChosenPaths(QStringList paths);
QStringList chosenPaths();

// Offered each alert or chooser before it is shown: in a test host it is recorded and answered;
// otherwise no answer, and the caller runs it.
std::optional<ModalAnswer> respond(const ModalAlert& alert);
std::optional<ModalAnswer> respond(const ModalFileRequest& request);

// The buttons of an alert are listed with the act first and the way out last. The way out (the
// button Escape and the window's close button press) is the one titled "Cancel", else the last of
// two or more; index 0 when there is one button only.
qsizetype dismissingButton(const QStringList& buttons);
// The button Return presses: the first, unless the way out is no "Cancel". Such an alert tells of
// something done or found ("Export complete": "Open", "Show in Folder", "Done"), and its other
// buttons act further (another program opens the file): Return then just closes it.
qsizetype defaultButton(const QStringList& buttons);

// The alert run application-modally (parent: the window it belongs to, may be null).
ModalAnswer run(const ModalAlert& alert, QWidget* parent);
// The alert window-modal on `window`, the main thread free meanwhile; application-modal without
// a window.
QCoro::Task<ModalAnswer> sheet(ModalAlert alert, QWidget* window);
// The chosen paths (absolute), empty when cancelled; for `openFile`, `openFolder` and `save` at
// most one.
QStringList choose(const ModalFileRequest& request, QWidget* parent);

// Points the tool views' alert runner and file chooser (ToolModal) at `run` and `choose`, dropping
// whatever they held. Called once at start, before any window opens.
void installForTools();

// The system's short warning sound; in a test host only counted.
void beep();
int beeps();

} // namespace orvek::Modal
