#pragma once
// Which servers were open in the explorer and which of its nodes were expanded, kept between
// launches as two compact JSON arrays in one folder. Main thread.

#include "Persistence/StoreError.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <expected>
#include <vector>

namespace orvek {

class ConnectedServersStore {
public:
    // Only forms the two paths; touches no disk.
    explicit ConnectedServersStore(const QString& directory);

    const QString& url() const { return m_url; }
    const QString& expandedURL() const { return m_expandedURL; }

    // A missing file is an empty list; an unreadable or undecodable one is an error.
    std::expected<std::vector<QUuid>, StoreError> load() const;
    std::expected<void, StoreError> save(const std::vector<QUuid>& ids) const;
    std::expected<QStringList, StoreError> loadExpanded() const;
    std::expected<void, StoreError> saveExpanded(const QStringList& ids) const;

private:
    QString m_url;
    QString m_expandedURL;
};

} // namespace orvek
