#pragma once
// The sheet in which the two sides of a schema compare are chosen: a source and a target, each a
// connected explorer server and one of its databases. Each server's database list is read once per
// sheet over the explorer's catalog session of that server. "Compare" closes the sheet and hands
// both sides on; it is disabled until both sides name a database, and for the same database (case
// ignored) on one server. Main thread only.

#include "AppLogic/Tools/DatabaseEndpoint.h"

#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <map>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace orvek {

class ObjectExplorerModel;

class SchemaComparePicker : public QDialog {
    Q_OBJECT
public:
    using OnCompare = std::function<void(const DatabaseEndpoint& source, const DatabaseEndpoint& target)>;

    // What the sheet sends to list a server's databases.
    static QString databasesQuery();

    SchemaComparePicker(ObjectExplorerModel& explorer, std::optional<DatabaseEndpoint> preset,
                        OnCompare onCompare, QWidget* parent = nullptr);

    const std::optional<QUuid>& sourceServer() const { return m_sourceServer; }
    const std::optional<QString>& sourceDB() const { return m_sourceDB; }
    const std::optional<QUuid>& targetServer() const { return m_targetServer; }
    const std::optional<QString>& targetDB() const { return m_targetDB; }
    const std::optional<QString>& error() const { return m_error; }
    // The lists read so far, and how many reads were started (each server once unless one failed).
    const std::map<QUuid, QStringList>& databases() const { return m_databases; }
    int reads() const { return m_reads; }

    void setSource(std::optional<QUuid> server, std::optional<QString> database);
    void setTarget(std::optional<QUuid> server, std::optional<QString> database);
    void swapSides();
    bool canCompare() const;
    void compare();

    QComboBox* sourceServerBox() const { return m_sourceServerBox; }
    QComboBox* sourceDBBox() const { return m_sourceDBBox; }
    QComboBox* targetServerBox() const { return m_targetServerBox; }
    QComboBox* targetDBBox() const { return m_targetDBBox; }
    QPushButton* swapButton() const { return m_swap; }
    QPushButton* compareButton() const { return m_compare; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* emptyNote() const { return m_emptyNote; }
    QLabel* errorLabel() const { return m_errorLabel; }

private:
    std::optional<DatabaseEndpoint> endpoint(const std::optional<QUuid>& server,
                                             const std::optional<QString>& database) const;
    void loadDatabases(std::optional<QUuid> server);
    void refresh();
    void fillServers(QComboBox* box, const std::optional<QUuid>& server);
    void fillDatabases(QComboBox* box, const std::optional<QUuid>& server,
                       const std::optional<QString>& database);

    QPointer<ObjectExplorerModel> m_explorer;
    OnCompare m_onCompare;
    std::optional<QUuid> m_sourceServer;
    std::optional<QString> m_sourceDB;
    std::optional<QUuid> m_targetServer;
    std::optional<QString> m_targetDB;
    std::map<QUuid, QStringList> m_databases;
    QSet<QUuid> m_reading;
    std::optional<QString> m_error;
    int m_reads = 0;
    bool m_filling = false;

    QLabel* m_emptyNote = nullptr;
    QComboBox* m_sourceServerBox = nullptr;
    QComboBox* m_sourceDBBox = nullptr;
    QComboBox* m_targetServerBox = nullptr;
    QComboBox* m_targetDBBox = nullptr;
    QPushButton* m_swap = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_compare = nullptr;
};

} // namespace orvek
