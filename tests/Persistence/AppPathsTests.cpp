/*
 * Checks where the support folder, the settings file and the FreeTDS folder end up as an
 * environment variable and an in-process override are set and cleared. Both switches belong to the
 * whole process, so each test first takes a SupportDirectoryScope and then puts the switches into
 * the state it needs. With neither set, a test process falls back to a temporary folder named
 * after its process id.
 */
#include "Persistence/AppPaths.h"
#include "Persistence/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace orvek;

namespace {

// Sets or clears ORVEK_SUPPORT_DIR and the override for one test, and puts both back.
class SupportDirectoryScope {
public:
    // Only records the current values and leaves them in force, so a test that needs a clean start
    // clears both itself.
    SupportDirectoryScope()
        : m_hadVariable(qEnvironmentVariableIsSet(AppPaths::supportDirectoryVariable))
        , m_variable(qgetenv(AppPaths::supportDirectoryVariable))
        , m_override(AppPaths::supportDirectoryOverride()) {}
    ~SupportDirectoryScope() {
        if (m_hadVariable)
            qputenv(AppPaths::supportDirectoryVariable, m_variable);
        else
            qunsetenv(AppPaths::supportDirectoryVariable);
        AppPaths::setSupportDirectoryOverride(m_override);
    }

private:
    // Kept apart from the value because qgetenv gives an empty array for an unset variable as well
    // as for an empty one.
    bool m_hadVariable;
    QByteArray m_variable;
    std::optional<QString> m_override;
};

} // namespace

TEST(AppPaths, ChoiceOrder) {
    SupportDirectoryScope scope;
    QTemporaryDir temp;
    const QString fromVariable = temp.path() + QStringLiteral("/deep/er/support");
    const QString fromOverride = temp.path() + QStringLiteral("/override");

    qunsetenv(AppPaths::supportDirectoryVariable);
    AppPaths::setSupportDirectoryOverride(std::nullopt);
    ASSERT_TRUE(AppPaths::isTestProcess());
    const QString testFolder =
        QDir::tempPath() + QStringLiteral("/orvek-tests-") + QString::number(::getpid());
    EXPECT_EQ(AppPaths::supportDirectory(), testFolder);
    // Asked again now that the folder exists: the answer must not depend on which call made it.
    EXPECT_EQ(AppPaths::supportDirectory(), testFolder);
    EXPECT_TRUE(QFileInfo(testFolder).isDir());

    // An empty variable is ignored.
    qputenv(AppPaths::supportDirectoryVariable, QByteArray());
    EXPECT_EQ(AppPaths::supportDirectory(), testFolder);

    // A folder that doesn't exist is created with its parents; "~" is not expanded.
    qputenv(AppPaths::supportDirectoryVariable, fromVariable.toUtf8());
    EXPECT_EQ(AppPaths::supportDirectory(), fromVariable);
    EXPECT_TRUE(QFileInfo(fromVariable).isDir());

    // The variable is still set here, so the override wins over it, and clearing the override
    // brings the variable's folder back.
    AppPaths::setSupportDirectoryOverride(fromOverride);
    EXPECT_EQ(AppPaths::supportDirectory(), fromOverride);
    AppPaths::setSupportDirectoryOverride(std::nullopt);
    EXPECT_EQ(AppPaths::supportDirectory(), fromVariable);

    // rmdir removes only an empty folder, so anything stored there by other tests in this process
    // stays.
    QDir(testFolder).rmdir(testFolder);
}

TEST(AppPaths, FreetdsFolderIsNotMoved) {
    SupportDirectoryScope scope;
    QTemporaryDir temp;
    const QString before = AppPaths::freetdsDirectory();
    qputenv(AppPaths::supportDirectoryVariable, temp.path().toUtf8());
    AppPaths::setSupportDirectoryOverride(temp.path());
    EXPECT_EQ(AppPaths::freetdsDirectory(), before);
    // A test run's, like its stores, lives in the run's own folder.
    EXPECT_EQ(before, AppPaths::testDirectory() + QStringLiteral("/freetds"));
}

// The settings go where the user moved the support folder; without a chosen folder a test run
// keeps them in its own.
TEST(AppPaths, SettingsFollowAChosenSupportFolder) {
    SupportDirectoryScope scope;
    QTemporaryDir temp;
    qunsetenv(AppPaths::supportDirectoryVariable);
    AppPaths::setSupportDirectoryOverride(std::nullopt);
    // The fallback folder does not count as chosen: the answer is no value, not the test folder's
    // path.
    EXPECT_EQ(AppPaths::chosenSupportDirectory(), std::nullopt);
    EXPECT_EQ(UserDefaults::standardPath(), AppPaths::testDirectory() + QStringLiteral("/defaults.json"));

    const QString moved = temp.path() + QStringLiteral("/moved");
    qputenv(AppPaths::supportDirectoryVariable, moved.toUtf8());
    EXPECT_EQ(AppPaths::chosenSupportDirectory(), moved);
    EXPECT_EQ(UserDefaults::standardPath(), moved + QStringLiteral("/defaults.json"));
    // The test never makes this folder itself, so asking for the paths has created it.
    EXPECT_TRUE(QFileInfo(moved).isDir());

    AppPaths::setSupportDirectoryOverride(temp.path());
    EXPECT_EQ(UserDefaults::standardPath(), temp.path() + QStringLiteral("/defaults.json"));
}
