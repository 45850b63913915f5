#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Settings/AliasSettings.h"
#include "AppLogic/Settings/AppDefaults.h"
#include "AppLogic/Settings/AppSettings.h"
#include "AppLogic/Settings/FormatProfileStore.h"
#include "AppLogic/Settings/KeymapStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace orvek;

namespace {

constexpr char childVariable[] = "ORVEK_APP_DEFAULTS_CHILD";

} // namespace

// The settings holders are process-wide and open the file on first use, so this runs in a fresh
// process of this binary (started by the test below), where no holder has opened it yet.
TEST(AppDefaultsInFreshProcess, EveryHolderSharesOneOpeningAndItsReport) {
    if (qEnvironmentVariableIsEmpty(childVariable)) GTEST_SKIP() << "runs only in its own process";
    const QString path = UserDefaults::standardPath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"editorWordWrap\": tru");
    file.close();

    // The keymap store opens first; every other holder, and the environment, come after it.
    KeymapStore::shared();
    PersistedToggle actualPlan(AppSettings::includeActualPlanKey(), &AppDefaults::shared(), false,
                               PersistedToggle::Reading::lenient);
    actualPlan.setIsOn(true);
    AliasSettings::shared();
    FormatProfileStore::shared();
    PersistedToggle statistics(QStringLiteral("editorStatisticsIOTime"), &AppDefaults::shared(), false);
    statistics.setIsOn(true);
    PersistedToggle::dataBars();
    AppEnvironment::live();

    const std::optional<StoreError>& problem = AppDefaults::shared().problem();
    ASSERT_TRUE(problem.has_value());
    const QStringList aside =
        QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("defaults.corrupt-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << aside.join(u' ').toStdString();
    EXPECT_EQ(QFileInfo(problem->setAsideAs).fileName(), aside.front());
    EXPECT_TRUE(problem->text.contains(aside.front()));
    // What the holders wrote went into the one fresh file.
    EXPECT_EQ(AppDefaults::shared().boolean(QStringLiteral("editorStatisticsIOTime")), true);
    ASSERT_TRUE(AppDefaults::shared().sync());
    EXPECT_TRUE(QFile::exists(path));
}

TEST(AppDefaults, ADamagedSettingsFileIsReportedOnceByTheSharedHolder) {
    if (!qEnvironmentVariableIsEmpty(childVariable)) GTEST_SKIP() << "the child runs the other test";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    // A sharded ctest entry hands its shard to every child; the child runs its one test whole.
    environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=AppDefaultsInFreshProcess.*")});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}
