#pragma once
// The editor's blocking prompts, an alert and a pop-up menu, go through two replaceable hooks: the
// window points them at its own alert seam, and a test process (one whose test main marks the
// application with the "orvekTestProcess" property) shows nothing. Main thread only.

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QMenu;
class QWidget;

namespace orvek {

// An alert the editor asks: the buttons in order (the first answers 1000, the second 1001) and
// an optional text field, which the answer may change.
struct EditorAlert {
    QString message;
    QString informative;
    QStringList buttons;
    std::optional<QString> field;
    bool operator==(const EditorAlert&) const = default;
};

namespace EditorModal {

inline constexpr int firstButton = 1000;
inline constexpr int secondButton = 1001;

using AlertHook = std::function<int(EditorAlert&)>;
using PopUpHook = std::function<void(QMenu*, QPoint, QWidget*)>;

// Whether the running application's test main marked it as a test run; read once.
bool isTestProcess();

// The defaults: in a test process the alert answers from the queue below (else 1001) without
// showing, and the menu does not appear; otherwise a QMessageBox and popUpMenu.
int defaultRunAlert(EditorAlert& alert);
void defaultPopUp(QMenu* menu, QPoint at, QWidget* view);

// Shows the menu until it closes with its first item's top-left corner at `at` of the view (the
// menu's own corner when it has no item), so the item under the pointer is the one to choose.
// An empty menu shows too, as an empty frame. The view absent: `at` is on the screen.
void popUpMenu(QMenu* menu, QPoint at, QWidget* view);

// The current hooks and their replacement; an assignment holds until the next one.
int runAlert(EditorAlert& alert);
void popUp(QMenu* menu, QPoint at, QWidget* view);
void setRunAlert(AlertHook hook);
void setPopUp(PopUpHook hook);

// Test hosts: the answers the default alert hook gives, in order (a code and, for a field, its
// new text), and the alerts it was asked.
void queueAnswer(int code, std::optional<QString> field = std::nullopt);
const std::vector<EditorAlert>& shown();
void clearShown();

} // namespace EditorModal
} // namespace orvek
