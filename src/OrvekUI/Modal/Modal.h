#pragma once
// The one way every window, editor and tool view runs its alerts, file choosers and blocking
// pop-up menus.
//
// Ordinary runs show them modally and use what the user chose. In a test host (switched on by the
// test binary's main, which marks the application with the "orvekTestProcess" property; never
// guessed from the binary's name) nothing is shown: each alert, chooser or menu is recorded in
// `shown`, and answered by the next queued answer, or by Cancel when none is queued, so an
// unanswered confirmation never proceeds. Choosers answered OK return the chosen paths the test
// set. Main thread only.

#include "OrvekUI/Modal/ModalAlert.h"

#include <QCoro/QCoroTask>
#include <QPoint>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

class QMenu;
class QWidget;

namespace orvek::Modal {

using Shown = std::variant<ModalAlert, ModalFileRequest, ModalMenu>;

// Until set, whether the test main marked the application; set, it holds until the next call.
void setTestHost(bool on);
bool isTestHost();

// Test host only: what was asked, in order; answers handed out in order, then Cancel.
const std::vector<Shown>& shown();
void clearShown();
void queueAnswer(ModalAnswer answer);
void queueAnswer(int response);
// An answer worked out when its prompt is asked, while the prompt is up: a test changes things
// meanwhile here, as timers and other windows could while the user reads.
void queueAnswer(std::function<ModalAnswer(const Shown& asked)> answer);
void clearAnswers();
// What a chooser answered OK yields: all of them for several files, else the first.
void setChosenPaths(QStringList paths);
QStringList chosenPaths();
// Test host only: file choosers are shown as in an ordinary run, while their answer is worked out
// (the queued answer may type into the chooser, or at the window system, meanwhile), then closed as
// the answer says, OK with the chosen paths; off again until set.
void setShowChoosers(bool on);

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

// The menu shown until it closes, with its first shown item's top-left corner at `at` of the view
// (the menu's own corner when it has no item), so the item under the pointer is the one to choose.
// An empty menu shows too, as an empty frame. The view absent: `at` is on the screen. In a test
// host the menu is not shown: the answer firstButton + i triggers its i-th shown item (as listed
// in the recorded ModalMenu) when that item is enabled; any other answer closes it untouched.
void popUp(QMenu* menu, QPoint at, QWidget* view);

// The system's short warning sound; in a test host only counted.
void beep();
int beeps();

} // namespace orvek::Modal
