#pragma once
// The Restore Database form: a backup on the server's disk (typed, or found with the server folder
// browser) or a .bak on this computer copied into the server's local container first; its backup
// sets and database files with where each file goes; the target name, warned when it exists; the
// options; the restore with its status strip. Script opens the statements in a new query tab on
// master and runs nothing. After a restore the explorer's Databases folder of the server is read
// again. The form talks to the server over its model's own connection, closed when it goes away.

#include "Persistence/SavedConnection.h"
#include "StudioUI/DatabaseMaintenance/ServerFolderBrowser.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace orvek {

class ObjectExplorerModel;
class RestoreDatabaseModel;
class RunStatus;
class TabOpener;
class UserDefaults;

class RestoreDatabaseSheet : public QWidget {
    Q_OBJECT
public:
    // `editor`: where Script opens its tab (none: Script does nothing); `defaults`: the settings whose
    // guard levels the question before a restore over an existing database follows, as the editor's
    // guard does before a DROP (none: those levels' defaults). Both outlive the form.
    RestoreDatabaseSheet(std::shared_ptr<RestoreDatabaseModel> model, const SavedConnection& server,
                         TabOpener* editor, ObjectExplorerModel* explorer, const UserDefaults* defaults,
                         std::function<void()> dismiss, QWidget* parent = nullptr);
    ~RestoreDatabaseSheet() override;

    RestoreDatabaseModel& model() const { return *m_model; }
    bool isBusy() const;
    bool isDone() const { return m_done; }
    ServerFolderBrowser* browser() const { return m_browser; }

    void chooseFile();
    void browse();
    void read();
    void copyIntoContainer();
    void restore();
    void script();

    // Parts, for the host and tests.
    QPushButton* macSourceButton() const { return m_macSource; }
    QPushButton* serverSourceButton() const { return m_serverSource; }
    QWidget* serverRow() const { return m_serverRow; }
    QLineEdit* serverPathField() const { return m_serverPath; }
    QPushButton* browseButton() const { return m_browse; }
    QPushButton* readButton() const { return m_read; }
    QLabel* serverCaption() const { return m_serverCaption; }
    QWidget* macRow() const { return m_macRow; }
    QPushButton* chooseButton() const { return m_choose; }
    QLabel* macFileLabel() const { return m_macFile; }
    QLabel* macCaption() const { return m_macCaption; }
    QPushButton* copyButton() const { return m_copy; }
    QWidget* backupSection() const { return m_backupSection; }
    QTableWidget* setsTable() const { return m_sets; }
    QTableWidget* filesTable() const { return m_files; }
    QLineEdit* restoreAsField(int row) const;
    QLineEdit* targetField() const { return m_target; }
    QLabel* targetWarning() const { return m_targetWarning; }
    QRadioButton* recoveryChoice() const { return m_recovery; }
    QRadioButton* noRecoveryChoice() const { return m_noRecovery; }
    QCheckBox* replaceToggle() const { return m_replace; }
    QCheckBox* closeConnectionsToggle() const { return m_closeConnections; }
    QCheckBox* statsToggle() const { return m_stats; }
    RunStatus* status() const { return m_status; }
    QLabel* successLabel() const { return m_success; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* restoreButton() const { return m_restore; }
    QPushButton* scriptButton() const { return m_script; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildSource();
    QWidget* buildBackup();
    void refresh();
    void fillSets();
    void fillFiles();
    void restyle();
    QCoro::Task<> refreshDatabases();

    std::shared_ptr<RestoreDatabaseModel> m_model;
    const QUuid m_serverID;
    const QString m_serverName; // as the user knows it, in the guard's question
    const ConnectionColorTag m_environment;
    TabOpener* m_editor;
    QPointer<ObjectExplorerModel> m_explorer;
    const UserDefaults* m_defaults = nullptr;
    std::function<void()> m_dismiss;
    bool m_done = false;
    bool m_asking = false; // the replace question is on screen
    bool m_loaded = false;
    QPointer<ServerFolderBrowser> m_browser;

    QLabel* m_title = nullptr;
    QButtonGroup* m_sourceGroup = nullptr;
    QPushButton* m_macSource = nullptr;
    QPushButton* m_serverSource = nullptr;
    QWidget* m_serverRow = nullptr;
    QLineEdit* m_serverPath = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_read = nullptr;
    QLabel* m_serverCaption = nullptr;
    QWidget* m_macRow = nullptr;
    QPushButton* m_choose = nullptr;
    QLabel* m_macFile = nullptr;
    QLabel* m_macCaption = nullptr;
    QPushButton* m_copy = nullptr;
    QWidget* m_backupSection = nullptr;
    QTableWidget* m_sets = nullptr;
    QTableWidget* m_files = nullptr;
    QLineEdit* m_target = nullptr;
    QLabel* m_targetWarning = nullptr;
    QRadioButton* m_recovery = nullptr;
    QRadioButton* m_noRecovery = nullptr;
    QCheckBox* m_replace = nullptr;
    QCheckBox* m_closeConnections = nullptr;
    QCheckBox* m_stats = nullptr;
    RunStatus* m_status = nullptr;
    QWidget* m_successRow = nullptr;
    QLabel* m_successIcon = nullptr;
    QLabel* m_success = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_restore = nullptr;
    QPushButton* m_script = nullptr;
};

} // namespace orvek
