#pragma once
// Where the application keeps its files.

#include <QString>

#include <optional>

namespace orvek::AppPaths {

// The environment variable that moves the support directory.
inline constexpr char supportDirectoryVariable[] = "ORVEK_SUPPORT_DIR";

// The support directory, chosen afresh on every call: the override, else a non-empty
// ORVEK_SUPPORT_DIR taken as it is, else a per-process folder in test runs, else
// "Orvek Riva Dovero" in the user's data folder. The folder is created (errors ignored), with mode
// 0700 for every folder made; the application's own folder is narrowed to 0700 when it is wider.
QString supportDirectory();

// The support directory the user (ORVEK_SUPPORT_DIR) or a caller (the override) chose, created as
// supportDirectory() creates it; nothing when neither chose one. Whatever else the application
// keeps (its settings, the connection layer's folder) goes there too when one was chosen.
std::optional<QString> chosenSupportDirectory();

// When set, the support directory ahead of everything else. Set it, if at all, before building stores.
std::optional<QString> supportDirectoryOverride();
void setSupportDirectoryOverride(std::optional<QString> folder);

// "Orvek Riva Dovero" in the user's data folder, whatever the override or the variable say; the
// folder itself is not created.
QString applicationSupportDirectory();
// The "freetds" folder, where the connection layer keeps the trusted roots and its configuration
// file: in the chosen support directory when there is one, else in the application's own; worked
// out once per process and created on first use (a failure being ignored), mode 0700. A test process
// keeps it in its test folder instead.
QString freetdsDirectory();

// Whether the process is one of the test binaries (their names end in "Tests"); worked out once.
bool isTestProcess();
// The start of the name of a test run's folder, which goes on with the process id.
inline constexpr char testDirectoryPrefix[] = "orvek-tests-";
// The folder test runs use: "orvek-tests-" and the process id in the temporary folder. The test
// binaries' main removes it when the run ends.
QString testDirectory();

} // namespace orvek::AppPaths
