#pragma once
// The folders whose project lint files the user trusts to run JavaScript rules, by canonical path,
// in "project-trust.json" in the support directory. Safe from any thread.

#include "Persistence/StoreError.h"
#include "TextKit/TimeSource.h"

#include <QString>

#include <expected>
#include <mutex>

namespace orvek {

class ProjectTrustStore {
public:
    // `time`: the clock a file set aside is named by.
    ProjectTrustStore(const QString& directory, RequiredTimeSource time);
    bool isTrusted(const QString& folder) const;
    std::expected<void, StoreError> trust(const QString& folder);
    const QString& path() const { return m_path; }

private:
    QString m_path;
    RequiredTimeSource m_time;
    mutable std::mutex m_lock;
};

} // namespace orvek
