#pragma once
// The Back Up Database form: the backup kinds the database's recovery model allows, the file on the
// server's disk (a proposal that follows the kind until the user edits it), the options, the run
// with its status strip, and, after a backup of a server in a local container, the copy of the file
// out to this computer. Script opens the statements in a new query tab on master and runs nothing.
// The form talks to the server over its model's own connection, closed when the form goes away.

#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvek {

class BackupDatabaseModel;
class RunStatus;
class TabOpener;

class BackupDatabaseSheet : public QWidget {
    Q_OBJECT
public:
    BackupDatabaseSheet(std::shared_ptr<BackupDatabaseModel> model, QUuid serverID, TabOpener* editor,
                        std::function<void()> dismiss, QWidget* parent = nullptr);
    ~BackupDatabaseSheet() override;

    BackupDatabaseModel& model() const { return *m_model; }
    bool isBusy() const;
    bool isDone() const { return m_done; }

    // Parts, for the host and tests.
    QLabel* title() const { return m_title; }
    QComboBox* kindPicker() const { return m_kind; }
    QLabel* recoveryNote() const { return m_recoveryNote; }
    QLineEdit* pathField() const { return m_path; }
    QLabel* pathCaption() const { return m_pathCaption; }
    QCheckBox* copyOnlyToggle() const { return m_copyOnly; }
    QCheckBox* compressionToggle() const { return m_compression; }
    QCheckBox* checksumToggle() const { return m_checksum; }
    QCheckBox* verifyToggle() const { return m_verify; }
    RunStatus* status() const { return m_status; }
    QLabel* successLabel() const { return m_success; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* backUpButton() const { return m_backUp; }
    QPushButton* scriptButton() const { return m_script; }

    void backUp();
    void script();
    void copyOut();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void restyle();

    std::shared_ptr<BackupDatabaseModel> m_model;
    const QUuid m_serverID;
    TabOpener* m_editor;
    std::function<void()> m_dismiss;
    bool m_done = false;
    bool m_loaded = false;

    QLabel* m_title = nullptr;
    QComboBox* m_kind = nullptr;
    QLabel* m_recoveryNote = nullptr;
    QLineEdit* m_path = nullptr;
    QLabel* m_pathCaption = nullptr;
    QCheckBox* m_copyOnly = nullptr;
    QCheckBox* m_compression = nullptr;
    QCheckBox* m_checksum = nullptr;
    QCheckBox* m_verify = nullptr;
    RunStatus* m_status = nullptr;
    QWidget* m_successRow = nullptr;
    QLabel* m_successIcon = nullptr;
    QLabel* m_success = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_backUp = nullptr;
    QPushButton* m_script = nullptr;
};

} // namespace orvek
