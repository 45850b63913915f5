#pragma once
// The sheet that adds or edits a saved connection. It owns nothing: every field edits the draft of
// the shared saved-connections model, which also keeps the password field, the status line, the
// busy flag and the load error, and which saves and tests. Opening it re-initialises the draft
// (a new one, or a copy of the saved connection). A successful save hands the connection as saved
// to the host and waits for its answer: none closes the sheet, a text (a Connect whose connection
// failed) keeps it open with everything typed and shows that text. A failed save shows the reason
// and stays.
//
// While the keyring is asked (it may wait for the user to unlock it) the status says so, the fields
// rest, and Cancel (or Escape) ends the wait and leaves the form as it was, with nothing saved; closing
// the sheet ends it too.
//
// The status line sits under the button row and shows its whole text (scrolling past ten lines),
// so a message that comes or goes never moves the buttons.

#include "Persistence/SavedConnection.h"
#include "StudioUI/Sidebar/ConnectionFormMode.h"
#include "StudioUI/Sidebar/ConnectionSheetHost.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace orvek {

class ConnectionsViewModel;

class ConnectionFormSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 480;
    // Lines of status text shown before the status line scrolls.
    static constexpr int statusLinesShown = 10;

    // `host` outlives the sheet.
    ConnectionFormSheet(ConnectionsViewModel& model, ConnectionSheetHost& host, ConnectionFormMode mode,
                        QWidget* parent = nullptr);
    ~ConnectionFormSheet() override;

    const ConnectionFormMode& mode() const { return m_mode; }
    void save();
    void test();
    // Cancel and Escape: end a wait for the keyring, else close.
    void reject() override;

    QLabel* titleLabel() const { return m_title; }
    QLabel* loadErrorLabel() const { return m_loadError; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* serverField() const { return m_host; }
    QLineEdit* portField() const { return m_port; }
    QLineEdit* usernameField() const { return m_username; }
    QLineEdit* passwordField() const { return m_password; }
    QLineEdit* databaseField() const { return m_database; }
    QComboBox* environmentPicker() const { return m_environment; }
    QCheckBox* encryptToggle() const { return m_encrypt; }
    QCheckBox* trustToggle() const { return m_trust; }
    QLabel* statusLabel() const { return m_status; }
    QScrollArea* statusArea() const { return m_statusArea; }
    QProgressBar* busyIndicator() const { return m_busy; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* testButton() const { return m_test; }
    QPushButton* primaryButton() const { return m_primary; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showModel();
    void edit(const std::function<void(SavedConnection&)>& change);
    void finishSave(SavedConnection connection);
    void fitStatus();

    QPointer<ConnectionsViewModel> m_model;
    ConnectionSheetHost& m_sheetHost;
    ConnectionFormMode m_mode;
    QLabel* m_title = nullptr;
    QLabel* m_loadError = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_username = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_database = nullptr;
    QComboBox* m_environment = nullptr;
    QCheckBox* m_encrypt = nullptr;
    QCheckBox* m_trust = nullptr;
    QWidget* m_fields = nullptr;
    QLabel* m_status = nullptr;
    QScrollArea* m_statusArea = nullptr;
    bool m_finishing = false; // the host is acting on a saved connection
    QProgressBar* m_busy = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_test = nullptr;
    QPushButton* m_primary = nullptr;
};

} // namespace orvek
