#pragma once
// The user's table-alias configuration, kept in user defaults under "tableAliasConfig" and published to
// the process-wide configuration that completion reads. Construction reads and publishes but writes
// nothing; every change that alters the value is stored and published at once.

#include "SQLKit/Scope/TableAliasing.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

namespace orvek {

class UserDefaults;

class AliasSettings : public QObject {
    Q_OBJECT
public:
    static QString key() { return QStringLiteral("tableAliasConfig"); }

    // Without a store nothing is persisted; without `publish` the process-wide configuration is left
    // alone. The store must outlive this object.
    AliasSettings(UserDefaults* defaults, bool publish, QObject* parent = nullptr);
    // The application's instance, over the standard user defaults, publishing.
    static AliasSettings& shared();

    const AliasConfig& config() const { return m_config; }
    void setConfig(const AliasConfig& config);
    // One field at a time, as the settings controls change them.
    void modifyConfig(const std::function<void(AliasConfig&)>& change);

    // (table, alias), sorted by table in the locale's case-insensitive order.
    QList<QPair<QString, QString>> customRows() const;
    // Sets one table's alias; an empty alias removes it. Letter case of the table name doesn't matter
    // for matching; the name given last is the one kept.
    void setCustom(const QString& table, const QString& alias);

    // The aliases of four sample tables, "Categories → cat   Products → pro   …".
    QString preview() const;

Q_SIGNALS:
    void configChanged();

private:
    UserDefaults* m_defaults = nullptr;
    bool m_publish = false;
    AliasConfig m_config;
};

} // namespace orvek
