#include "OrvekUI/Editor/EditorModal.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <deque>

namespace orvek::EditorModal {

namespace {

struct Answer {
    int code;
    std::optional<QString> field;
};

// The hooks belong to the process like the dialogs they stand for; only the main thread uses them.
struct Hooks {
    AlertHook alert = defaultRunAlert;
    PopUpHook popUp = defaultPopUp;
    std::deque<Answer> answers;
    std::vector<EditorAlert> shown;
};

Hooks& hooks() {
    static Hooks h;
    return h;
}

int showAlert(EditorAlert& alert, QWidget* parent) {
    QMessageBox box(parent);
    box.setText(alert.message);
    box.setInformativeText(alert.informative);
    std::vector<QAbstractButton*> buttons;
    for (qsizetype i = 0; i < alert.buttons.size(); ++i)
        buttons.push_back(
            box.addButton(alert.buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    QLineEdit* field = nullptr;
    if (alert.field) {
        field = new QLineEdit(*alert.field, &box);
        field->setMinimumWidth(260);
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
            grid->addWidget(field, grid->rowCount(), 0, 1, grid->columnCount());
        field->selectAll();
        field->setFocus();
    }
    box.exec();
    if (field) alert.field = field->text();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return firstButton + int(i);
    return secondButton;
}

// Where the menu's top-left corner goes, on the screen, for its first shown item to sit at the point.
QPoint popUpOrigin(QMenu* menu, QPoint at, QWidget* view) {
    const QPoint point = view ? view->mapToGlobal(at) : at;
    for (QAction* action : menu->actions()) {
        if (!action->isVisible()) continue;
        // The items are laid out from the menu's size hint, without showing it.
        menu->ensurePolished();
        return point - menu->actionGeometry(action).topLeft();
    }
    return point;
}

} // namespace

bool isTestProcess() {
    static const bool test = qApp && qApp->property("orvekTestProcess").toBool();
    return test;
}

int defaultRunAlert(EditorAlert& alert) {
    if (!isTestProcess()) return showAlert(alert, QApplication::activeWindow());
    Hooks& h = hooks();
    h.shown.push_back(alert);
    if (h.answers.empty()) return secondButton;
    Answer answer = std::move(h.answers.front());
    h.answers.pop_front();
    if (answer.field && alert.field) alert.field = *answer.field;
    return answer.code;
}

void defaultPopUp(QMenu* menu, QPoint at, QWidget* view) {
    if (isTestProcess() || !menu) return;
    popUpMenu(menu, at, view);
}

void popUpMenu(QMenu* menu, QPoint at, QWidget* view) {
    if (!menu) return;
    // The first item, not the menu's frame, lands under the caret: the fix offered first is the
    // one right there.
    menu->exec(popUpOrigin(menu, at, view));
}

int runAlert(EditorAlert& alert) {
    return hooks().alert(alert);
}

void popUp(QMenu* menu, QPoint at, QWidget* view) {
    hooks().popUp(menu, at, view);
}

void setRunAlert(AlertHook hook) {
    hooks().alert = hook ? std::move(hook) : AlertHook(defaultRunAlert);
}

void setPopUp(PopUpHook hook) {
    hooks().popUp = hook ? std::move(hook) : PopUpHook(defaultPopUp);
}

void queueAnswer(int code, std::optional<QString> field) {
    hooks().answers.push_back({code, std::move(field)});
}

const std::vector<EditorAlert>& shown() {
    return hooks().shown;
}

void clearShown() {
    hooks().shown.clear();
    hooks().answers.clear();
}

} // namespace orvek::EditorModal
