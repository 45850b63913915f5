#pragma once
// The library's process-wide settings. The library reads its configuration file from the path in
// FREETDSCONF; setting an environment variable while other threads read the environment can crash
// (glibc), so the variable is set once, before any thread starts, to one per-process file. The file
// holds one entry per open in flight: an open adds its entry before it calls the library and removes
// it when the library returns, the file going with the last entry. A lock is held only while the
// file is rewritten, never across the network, so one slow server delays no other open.

#include "Persistence/ConnectionConfig.h"
#include "SQLClient/TrustedCertificates.h"

#include <memory>
#include <optional>
#include <vector>

#include <QString>

namespace orvek::FreeTDSEnvironment {

// Call from main() before any thread starts (the application, test and benchmark mains do). Sets
// FREETDSCONF to the per-process configuration file, sweeps the files of processes that are gone and
// removes this process's file when it exits normally. Later calls do nothing.
void setUp();
// setUp() if nobody called it yet. A fallback only: called lazily, the setenv may still race with
// threads already running, which is why mains call setUp() first.
void ensureSetUp();

// AppPaths::freetdsDirectory(): "freetds" in the application support folder, created on first use.
QString configDirectory();
// The per-process configuration file FREETDSCONF names: "orvek_" + 8 hex digits + "-" + pid + ".conf";
// only its owner may read it (mode 0600).
QString configFilePath();
// Removes from `folder` the configuration files (and their half-written copies) of processes that
// no longer run: a process that died during a login leaves its file behind. Answers how many went.
int sweepLeftovers(const QString& folder);
// Removes this process's configuration file, whatever entries it held.
void removeConfigFile();

// Whether the library initialised; worked out once (dbinit, handlers, login time-out 15 s, no
// query time-out of its own).
bool libraryInitialized();

// The "ca file" value: the trusted-roots file, written once per process on first need, or "system".
QString caFile();
// Where the trusted-roots file comes from and where it is written (the system bundle into
// configDirectory() unless set); forgets a file already written, so the next open that verifies
// certificates writes it again. For tests and tools that bring their own roots.
void useTrustedRoots(std::shared_ptr<const CertificateSource> source, const QString& folder);

// The host check: not empty; ASCII letters, digits and . - _ : [ ] only.
bool isValidHost(QStringView host);

// The configuration file text for one open under `alias`: the global section and the alias's own.
QString confEntry(const QString& alias, const ConnectionConfig& config, const QString& caFilePath);
// The alias's own section of the file.
QString confSection(const QString& alias, const ConnectionConfig& config, const QString& caFilePath);

// Adds `section` under `alias` to the configuration file (rewritten atomically with every entry in
// flight); the error text when the file could not be written, the entry then being left out.
std::optional<QString> addConfigEntry(const QString& alias, const QString& section);
// Takes the alias's entry out again; removes the file when no entry is left.
void removeConfigEntry(const QString& alias);
// The aliases whose entries the file holds now.
std::vector<QString> configEntries();

} // namespace orvek::FreeTDSEnvironment
