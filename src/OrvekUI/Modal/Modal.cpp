#include "OrvekUI/Modal/Modal.h"

#include "AppLogic/Async/SignalWait.h"
#include "OrvekUI/Modal/ClosedChooserKeys.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <deque>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvek::Modal {

namespace {

// Process-wide by design: the seam every window and test shares; touched on the main thread only.
struct State {
    std::optional<bool> testHost; // unset: as the test main marked the application
    std::vector<Shown> shown;
    std::deque<std::function<ModalAnswer(const Shown&)>> answers;
    QStringList chosenPaths;
    bool showChoosers = false;
    int beeps = 0;
};

State& state() {
    Q_ASSERT(!QCoreApplication::instance() ||
             QThread::currentThread() == QCoreApplication::instance()->thread());
    static State instance;
    return instance;
}

// Records what was asked and answers it; taken off the queue first, so an answer worked out while
// its prompt is up may ask again.
ModalAnswer answerShown(Shown asked) {
    State& s = state();
    s.shown.push_back(asked);
    if (s.answers.empty()) return {};
    const auto answer = std::move(s.answers.front());
    s.answers.pop_front();
    return answer(asked);
}

QMessageBox::Icon iconFor(ModalAlert::Style style) {
    switch (style) {
    case ModalAlert::Style::informational:
        return QMessageBox::Information;
    case ModalAlert::Style::warning:
        return QMessageBox::Warning;
    case ModalAlert::Style::critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::Warning;
}

} // namespace

qsizetype dismissingButton(const QStringList& buttons) {
    const qsizetype cancel = buttons.indexOf(QObject::tr("Cancel"));
    if (cancel > 0) return cancel;
    return buttons.size() > 1 ? buttons.size() - 1 : 0;
}

qsizetype defaultButton(const QStringList& buttons) {
    const qsizetype dismissing = dismissingButton(buttons);
    return dismissing > 0 && buttons[dismissing] != QObject::tr("Cancel") ? dismissing : 0;
}

namespace {

// An accessory below the texts, above the buttons.
void addAboveButtons(QMessageBox* box, QWidget* accessory) {
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    if (!grid) return;
    QDialogButtonBox* buttonsBox = box->findChild<QDialogButtonBox*>();
    const int last = grid->rowCount();
    if (buttonsBox) grid->removeWidget(buttonsBox);
    grid->addWidget(accessory, last, 2);
    if (buttonsBox) grid->addWidget(buttonsBox, last + 1, 0, 1, grid->columnCount());
}

// The box with its buttons in the alert's order; `added` keeps that order, which
// QMessageBox::buttons() does not (it sorts by role).
QMessageBox* makeBox(const ModalAlert& alert, QWidget* parent, std::vector<QAbstractButton*>& added) {
    auto* box = new QMessageBox(parent);
    box->setIcon(iconFor(alert.style));
    box->setWindowTitle(alert.title.isEmpty() ? QCoreApplication::applicationName() : alert.title);
    box->setTextFormat(Qt::PlainText);
    box->setText(alert.text);
    box->setInformativeText(alert.informativeText);
    const QStringList buttons = alert.buttons.isEmpty() ? QStringList{QObject::tr("OK")} : alert.buttons;
    const qsizetype dismissing = dismissingButton(buttons);
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const auto role = i == 0            ? QMessageBox::AcceptRole
                          : i == dismissing ? QMessageBox::RejectRole
                                            : QMessageBox::DestructiveRole;
        added.push_back(box->addButton(buttons[i], role));
    }
    // Escape and the window's close button answer with the way out.
    if (dismissing > 0) box->setEscapeButton(added[size_t(dismissing)]);
    box->setDefaultButton(qobject_cast<QPushButton*>(added[size_t(defaultButton(buttons))]));
    if (!alert.checkBoxText.isEmpty()) {
        auto* check = new QCheckBox(alert.checkBoxText, box);
        check->setChecked(alert.checkBoxChecked);
        box->setCheckBox(check);
    }
    if (alert.textField) {
        auto* field = new QLineEdit(*alert.textField, box);
        field->setObjectName(QStringLiteral("modalTextField"));
        field->setFixedSize(280, 24);
        field->setPlaceholderText(alert.textFieldPlaceholder);
        field->setAccessibleName(alert.textFieldAccessibleName);
        if (alert.textAccepted) {
            // Return presses the default button, and only the first may be it: disabled, it ignores
            // Return as well as clicks. No other button takes the default over on getting the focus.
            auto* first = qobject_cast<QPushButton*>(added.front());
            for (QAbstractButton* button : added)
                if (auto* push = qobject_cast<QPushButton*>(button)) push->setAutoDefault(false);
            const ModalTextCheck check = alert.textAccepted;
            const auto follow = [first, check](const QString& text) {
                first->setEnabled(check(text));
                first->setDefault(true);
            };
            follow(field->text());
            QObject::connect(field, &QLineEdit::textChanged, first, follow);
        }
        addAboveButtons(box, field);
        // The name comes selected, so typing replaces it as a rename expects; an arrow key keeps it.
        QTimer::singleShot(0, field, [field] {
            field->setFocus();
            field->selectAll();
        });
    }
    if (!alert.popUpItems.isEmpty()) {
        auto* popUp = new QComboBox(box);
        popUp->setObjectName(QStringLiteral("modalPopUp"));
        popUp->addItems(alert.popUpItems);
        popUp->setCurrentIndex(alert.popUpIndex);
        popUp->setFixedSize(300, 26);
        addAboveButtons(box, popUp);
    }
    return box;
}

ModalAnswer answerOf(QMessageBox* box, const std::vector<QAbstractButton*>& added) {
    ModalAnswer answer;
    for (size_t i = 0; i < added.size(); ++i)
        if (box->clickedButton() == added[i]) answer.response = ModalAnswer::firstButton + int(i);
    if (box->checkBox()) answer.checkBoxChecked = box->checkBox()->isChecked();
    if (auto* field = box->findChild<QLineEdit*>(QStringLiteral("modalTextField")))
        answer.text = field->text();
    if (auto* popUp = box->findChild<QComboBox*>(QStringLiteral("modalPopUp")))
        answer.popUpIndex = popUp->currentIndex();
    return answer;
}

} // namespace

void setTestHost(bool on) {
    state().testHost = on;
}
bool isTestHost() {
    State& s = state();
    if (!s.testHost) {
        // Asked before the application exists: an ordinary run so far, asked again later.
        if (!qApp) return false;
        s.testHost = qApp->property("orvekTestProcess").toBool();
    }
    return *s.testHost;
}
const std::vector<Shown>& shown() {
    return state().shown;
}
void clearShown() {
    state().shown.clear();
}
void queueAnswer(ModalAnswer answer) {
    state().answers.push_back([answer](const Shown&) { return answer; });
}
void queueAnswer(int response) {
    ModalAnswer answer;
    answer.response = response;
    queueAnswer(answer);
}
void queueAnswer(std::function<ModalAnswer(const Shown& asked)> answer) {
    state().answers.push_back(std::move(answer));
}
void clearAnswers() {
    state().answers.clear();
}
void setChosenPaths(QStringList paths) {
    state().chosenPaths = std::move(paths);
}
QStringList chosenPaths() {
    return state().chosenPaths;
}

std::optional<ModalAnswer> respond(const ModalAlert& alert) {
    if (!isTestHost()) return std::nullopt;
    return answerShown(alert);
}

std::optional<ModalAnswer> respond(const ModalFileRequest& request) {
    if (!isTestHost()) return std::nullopt;
    return answerShown(request);
}

ModalAnswer run(const ModalAlert& alert, QWidget* parent) {
    if (auto answer = respond(alert)) return *answer;
    std::vector<QAbstractButton*> added;
    std::unique_ptr<QMessageBox> box(makeBox(alert, parent, added));
    box->exec();
    return answerOf(box.get(), added);
}

QCoro::Task<ModalAnswer> sheet(ModalAlert alert, QWidget* window) {
    if (auto answer = respond(alert)) co_return *answer;
    if (!window) co_return run(alert, nullptr);
    std::vector<QAbstractButton*> added;
    QPointer<QMessageBox> box = makeBox(alert, window, added);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->open();
    const bool finished = co_await nextEmission(box.data(), &QDialog::finished);
    // The window (and with it the box) may have closed meanwhile: that answers Cancel.
    if (!finished || !box) co_return ModalAnswer{};
    ModalAnswer answer = answerOf(box, added);
    box->deleteLater();
    co_return answer;
}

namespace {

// Qt's file dialog keeps its own state (the folders last visited, the view) in its settings file,
// made with what the umask allows. Like the application's own files it names the user's folders
// and files, so it is the owner's alone: made 0600 before the dialog opens (Qt keeps the mode of
// the file it replaces) and narrowed again once the dialog has written it on closing.
class OwnerOnlyDialogState {
public:
    OwnerOnlyDialogState()
        : m_path(QFile::encodeName(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName())) {
        if (m_path.isEmpty()) return;
        const int made = ::open(m_path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (made >= 0) ::close(made);
        narrow();
    }
    ~OwnerOnlyDialogState() { narrow(); }
    OwnerOnlyDialogState(const OwnerOnlyDialogState&) = delete;
    OwnerOnlyDialogState& operator=(const OwnerOnlyDialogState&) = delete;

private:
    void narrow() const {
        if (!m_path.isEmpty()) ::chmod(m_path.constData(), 0600);
    }
    QByteArray m_path;
};

QString chooserName(ModalFileRequest::Kind kind) {
    switch (kind) {
    case ModalFileRequest::Kind::openFile:
        return QStringLiteral("orvekChooserOpenFile");
    case ModalFileRequest::Kind::openFiles:
        return QStringLiteral("orvekChooserOpenFiles");
    case ModalFileRequest::Kind::openFolder:
        return QStringLiteral("orvekChooserOpenFolder");
    case ModalFileRequest::Kind::save:
        break;
    }
    return QStringLiteral("orvekChooserSave");
}

// The chooser of the request's kind for the parent, made once and kept hidden between uses: taking
// down a chooser and its model of the file system (and the settings it saves as it goes) held the
// window up to a second after Return, while the keys typed meanwhile came to a window no longer
// there. Without a parent, one for this request, to go once closed.
QFileDialog* chooserFor(const ModalFileRequest& request, QWidget* parent) {
    const QString name = chooserName(request.kind);
    if (parent)
        if (auto* kept = parent->findChild<QFileDialog*>(name, Qt::FindDirectChildrenOnly)) return kept;
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(name);
    switch (request.kind) {
    case ModalFileRequest::Kind::openFile:
        dialog->setFileMode(QFileDialog::ExistingFile);
        break;
    case ModalFileRequest::Kind::openFiles:
        dialog->setFileMode(QFileDialog::ExistingFiles);
        break;
    case ModalFileRequest::Kind::openFolder:
        dialog->setFileMode(QFileDialog::Directory);
        break;
    case ModalFileRequest::Kind::save:
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        break;
    }
    return dialog;
}

// The request's title, folder, filters and names over what the last use left.
void prepare(QFileDialog* dialog, const ModalFileRequest& request) {
    dialog->setWindowTitle(request.title);
    if (!request.directory.isEmpty()) dialog->setDirectory(request.directory);
    dialog->setNameFilters(request.nameFilters.isEmpty() ? QStringList{QFileDialog::tr("All Files (*)")}
                                                         : request.nameFilters);
    dialog->setDefaultSuffix(request.kind == ModalFileRequest::Kind::save ? request.defaultSuffix
                                                                          : QString());
    // The name chosen last time is not this time's.
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->clear();
    if (request.kind == ModalFileRequest::Kind::save && !request.suggestedName.isEmpty())
        dialog->selectFile(request.suggestedName);
}

// Closed: the keys typed after Return go on to the window, and a chooser without a parent goes.
void closed(QFileDialog* dialog, QWidget* parent) {
    ClosedChooserKeys::follow(dialog, parent ? parent->window() : QApplication::activeWindow());
    if (!parent) dialog->deleteLater();
}

} // namespace

void setShowChoosers(bool on) {
    state().showChoosers = on;
}

QStringList choose(const ModalFileRequest& request, QWidget* parent) {
    const bool several = request.kind == ModalFileRequest::Kind::openFiles;
    const bool shown = isTestHost() && state().showChoosers;
    if (!shown)
        if (auto answer = respond(request)) {
            if (answer->response != ModalAnswer::ok) return {};
            const QStringList paths = chosenPaths();
            return several || paths.isEmpty() ? paths : QStringList{paths.front()};
        }
    const OwnerOnlyDialogState state; // Qt writes the dialog's state as it closes
    QFileDialog* dialog = chooserFor(request, parent);
    prepare(dialog, request);
    QStringList paths;
    if (shown) {
        // Up as exec puts it, while the answer is worked out; then closed as Return or Escape closes it.
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
        QCoreApplication::processEvents();
        const ModalAnswer answer = answerShown(request);
        const bool accepted = answer.response == ModalAnswer::ok;
        dialog->setResult(accepted ? QDialog::Accepted : QDialog::Rejected);
        dialog->hide();
        if (accepted) paths = chosenPaths();
    } else if (dialog->exec() == QDialog::Accepted) {
        paths = dialog->selectedFiles();
    }
    closed(dialog, parent);
    for (QString& path : paths)
        path = QDir(path).absolutePath();
    return several || paths.isEmpty() ? paths : QStringList{paths.front()};
}

namespace {

QList<QAction*> shownItems(const QMenu* menu) {
    QList<QAction*> items;
    for (QAction* action : menu->actions())
        if (action->isVisible()) items << action;
    return items;
}

// Where the menu's top-left corner goes, on the screen, for its first shown item to sit at the point.
QPoint popUpOrigin(QMenu* menu, QPoint at, QWidget* view) {
    const QPoint point = view ? view->mapToGlobal(at) : at;
    const QList<QAction*> items = shownItems(menu);
    if (items.isEmpty()) return point;
    // The items are laid out from the menu's size hint, without showing it.
    menu->ensurePolished();
    return point - menu->actionGeometry(items.front()).topLeft();
}

void answerMenu(QMenu* menu) {
    const QList<QAction*> items = shownItems(menu);
    ModalMenu asked;
    for (const QAction* action : items)
        asked.items << (action->isSeparator() ? QString() : action->text());
    const qsizetype chosen = answerShown(asked).response - ModalAnswer::firstButton;
    if (chosen < 0 || chosen >= items.size()) return;
    QAction* action = items[chosen];
    if (!action->isSeparator() && action->isEnabled()) action->trigger();
}

} // namespace

void popUp(QMenu* menu, QPoint at, QWidget* view) {
    if (!menu) return;
    if (isTestHost()) {
        answerMenu(menu);
        return;
    }
    // The first item, not the menu's frame, lands under the caret: the fix offered first is the
    // one right there.
    menu->exec(popUpOrigin(menu, at, view));
}

void beep() {
    if (isTestHost()) {
        ++state().beeps;
        return;
    }
    QApplication::beep();
}

int beeps() {
    return state().beeps;
}

} // namespace orvek::Modal
