#pragma once
// The user's index-name prefixes, kept in user defaults under "indexNamingPrefixes" as JSON.
// Construction reads and writes nothing; every change that alters the value is stored at once.
// Main thread only.

#include "SQLKit/Plans/IndexNamingConfig.h"

#include <QObject>

namespace orvek {

class UserDefaults;

class IndexNamingSettings : public QObject {
    Q_OBJECT
public:
    static QString key() { return QString::fromUtf16(IndexNamingConfig::defaultsKey); }

    // Without a store nothing is persisted. The store must outlive this object.
    explicit IndexNamingSettings(UserDefaults* defaults, QObject* parent = nullptr);
    // The application's instance, over the standard user defaults.
    static IndexNamingSettings& shared();

    const IndexNamingConfig& config() const { return m_config; }
    // An equal value stores nothing and notifies no one.
    void setConfig(const IndexNamingConfig& config);

Q_SIGNALS:
    void configChanged();

private:
    UserDefaults* m_defaults = nullptr;
    IndexNamingConfig m_config;
};

} // namespace orvek
