#pragma once
// Judgements of server options and database properties, each one finding of the configuration
// section: a problem with its evidence and, where a safe one exists, a fix script to review, or a
// pass. Pure; the analyzer reads the facts.

#include "AppLogic/ServerAnalysis/ServerReport.h"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace orvek {

struct CheckDBState {
    enum class Kind { daysAgo, unavailable, never };
    Kind kind = Kind::unavailable;
    std::int64_t days = 0; // daysAgo only

    static CheckDBState daysAgo(std::int64_t days) { return {Kind::daysAgo, days}; }
    static CheckDBState unavailable() { return {Kind::unavailable, 0}; }
    static CheckDBState never() { return {Kind::never, 0}; }
    bool operator==(const CheckDBState&) const = default;
};

struct DatabaseFacts {
    QString name;
    bool isUserDatabase = false;
    bool autoShrink = false;
    bool autoClose = false;
    QString pageVerify;
    std::int64_t compatibilityLevel = 0;
    std::optional<std::int64_t> hoursSinceFullBackup;
    double dataMB = 0;
    double logMB = 0;
    CheckDBState checkDB;
    bool operator==(const DatabaseFacts&) const = default;
};

namespace ConfigChecks {
// The first line of every configuration fix script.
QString header();
QString sp_configure(const QString& option, std::int64_t value);
ServerFinding maxdop(std::int64_t value, std::int64_t coresPerNode);
ServerFinding costThreshold(std::int64_t value);
ServerFinding maxServerMemory(std::int64_t valueMB, std::optional<std::int64_t> physicalMB);
ServerFinding optimizeForAdHoc(bool enabled, std::optional<double> singleUsePercent);
ServerFinding autoShrinkClose(const std::vector<DatabaseFacts>& databases);
ServerFinding pageVerify(const std::vector<DatabaseFacts>& databases);
ServerFinding backups(const std::vector<DatabaseFacts>& databases);
ServerFinding logSize(const std::vector<DatabaseFacts>& databases);
// None when no database reports its last good CHECKDB.
std::optional<ServerFinding> checkDB(const std::vector<DatabaseFacts>& databases);
ServerFinding tempdbFiles(std::int64_t dataFiles, std::int64_t cores);
ServerFinding compatibility(const std::vector<DatabaseFacts>& databases, std::int64_t serverLevel);
} // namespace ConfigChecks

} // namespace orvek
