#pragma once
// The sheet that names the target table of a data compare once the source is known: a server from
// those offered, a database and "schema.table" as typed. Compare stays off until the entries name a
// table other than the source; nothing is read from a server here, the comparison finds out whether
// the table exists.

#include "AppLogic/DataTools/DataTableRef.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace orvek {

class DataComparePicker : public QDialog {
    Q_OBJECT
public:
    // A server that can be chosen: its saved connection and the name shown.
    struct Server {
        QUuid id;
        QString name;
        bool operator==(const Server&) const = default;
    };
    using OnCompare = std::function<void(const DataTableRef&)>;

    DataComparePicker(DataTableRef source, std::vector<Server> servers, OnCompare onCompare,
                      QWidget* parent = nullptr);

    // The table the entries name, or none: no database, an unknown server, no table name, or the
    // source itself. The table text splits at its first full stop only; brackets and spaces are
    // trimmed from each piece; one piece is a table of dbo.
    static std::optional<DataTableRef> target(const DataTableRef& source, const std::vector<Server>& servers,
                                              const QUuid& serverID, const QString& database,
                                              const QString& table);
    std::optional<DataTableRef> target() const;

    QComboBox* serverBox() const { return m_server; }
    QLineEdit* databaseField() const { return m_database; }
    QLineEdit* tableField() const { return m_table; }
    QPushButton* compareButton() const { return m_compare; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void refresh();

    DataTableRef m_source;
    std::vector<Server> m_servers;
    OnCompare m_onCompare;
    QUuid m_serverID;
    QComboBox* m_server = nullptr;
    QLineEdit* m_database = nullptr;
    QLineEdit* m_table = nullptr;
    QPushButton* m_compare = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace orvek
