// The external linters section: which linters it finds (Debian's sqlfluff, a fake tsqllint), the
// switch of a found one stored through the settings file, and the install command of a missing one.

#include "../../AppLogic/Tools/FakeProgram.h"
#include "../Settings/SettingsTestSupport.h"
#include "../Support/RecordingDesktop.h"

#include "StudioUI/Settings/ExternalLintersSection.h"
#include "TextKit/TimeSource.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace orvek;
using namespace orvek::testing;

namespace {

// Both folders are fresh temporaries, so with `bin` as the PATH a linter installed on the machine
// isn't found. Each test gets its section from access() and calls search() before it reads any
// rows.
class LintersSectionTests : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // A failed ASSERT here ends SetUp, and googletest then skips the test body, so no test
        // searches a folder that doesn't exist.
        ASSERT_TRUE(bin.isValid());
        ASSERT_TRUE(home.isValid());
    }
    // The section looks for linters where the desktop looks for programs.
    AnalysisSettingsAccess access() const { return {analysisStore, services().analysisChanged, &desktop}; }
    // Searches `path` (none: no PATH at all) with an empty home folder.
    void search(ExternalLintersSection& section, std::optional<QString> path) {
        // Both places are set before locate(), because the section asks the desktop for them
        // during the search.
        desktop.searchPath = std::move(path);
        desktop.home = home.path();
        section.locate();
    }
    // Writes a script that exits with 0 into `bin` and returns its full path. It has to be called
    // before search(), or the section looks into an empty folder.
    QString fakeTsqllint() const { return fakeProgram(bin, u"tsqllint"_s, "exit 0\n"); }

    QTemporaryDir bin;
    QTemporaryDir home;
    // access() hands out this object's address. The sections are locals of the test bodies, so
    // they are gone before it is.
    RecordingDesktop desktop;
};

} // namespace

TEST_F(LintersSectionTests, MissingLintersShowTheirInstallCommandWithCopy) {
    ExternalLintersSection section(access());
    search(section, bin.path()); // an empty folder
    // A linter has either a switch or an install label, so toggle() being null is how a missing
    // one is told apart.
    for (ExternalLinterKind kind : ExternalLinterKinds::allCases) {
        EXPECT_EQ(section.toggle(kind), nullptr);
        ASSERT_NE(section.installLabel(kind), nullptr);
        EXPECT_EQ(section.installLabel(kind)->text(), ExternalLinterKinds::installHint(kind));
        ASSERT_NE(section.copyButton(kind), nullptr);
        EXPECT_EQ(section.copyButton(kind)->toolTip(), u"Copy the install command"_s);
    }
    EXPECT_EQ(section.installLabel(ExternalLinterKind::sqlfluff)->text(), u"pipx install sqlfluff"_s);
    // Other text goes onto the clipboard first, so the check below can pass only if the click
    // copied the command.
    QApplication::clipboard()->setText(u"something else"_s);
    section.copyButton(ExternalLinterKind::tsqllint)->click();
    EXPECT_EQ(QApplication::clipboard()->text(), u"dotnet tool install -g TSQLLint"_s);
}

TEST_F(LintersSectionTests, AFoundLinterShowsItsPathAndItsSwitchIsStored) {
    const QString tsqllint = fakeTsqllint();
    ExternalLintersSection section(access());
    search(section, bin.path());
    // value() gives an empty string for a linter that wasn't found, so this checks both that it
    // was found and where.
    ASSERT_EQ(section.found().value(ExternalLinterKind::tsqllint), tsqllint);
    EXPECT_FALSE(section.found().contains(ExternalLinterKind::sqlfluff));
    EXPECT_EQ(section.installLabel(ExternalLinterKind::sqlfluff)->text(), u"pipx install sqlfluff"_s);
    QCheckBox* toggle = section.toggle(ExternalLinterKind::tsqllint);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), u"TSQLLint"_s);
    EXPECT_EQ(section.pathLabel(ExternalLinterKind::tsqllint)->text(), tsqllint);
    EXPECT_FALSE(toggle->isChecked()); // a missing entry is off

    QSignalSpy saved(&section, &ExternalLintersSection::settingsSaved);
    // One click does three things: it writes the settings file, asks for a reload of the analysis
    // and emits settingsSaved.
    toggle->click();
    EXPECT_TRUE(analysisStore->load().isEnabled(u"tsqllint"_s));
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(*analysisReloads, 1);
    EXPECT_EQ(saved.count(), 1);
    toggle->click();
    // The fallback is true, so reading false proves that an explicit off entry was stored and the
    // entry wasn't just removed.
    EXPECT_EQ(analysisStore->load().externalLinters.value(u"tsqllint"_s, true), false);
    EXPECT_EQ(*analysisReloads, 2);
}

TEST_F(LintersSectionTests, DebiansSqlfluffIsFoundOnThePathAndWithoutOne) {
    // The test needs the real program at this path. Where it is absent the whole test is skipped,
    // including the part without PATH.
    if (!QFile::exists(u"/usr/bin/sqlfluff"_s)) GTEST_SKIP() << "sqlfluff is not installed";
    ExternalLintersSection section(access());
    search(section, u"/usr/bin"_s);
    EXPECT_EQ(section.found().value(ExternalLinterKind::sqlfluff), u"/usr/bin/sqlfluff"_s);
    EXPECT_NE(section.toggle(ExternalLinterKind::sqlfluff), nullptr);
    EXPECT_EQ(section.toggle(ExternalLinterKind::sqlfluff)->text(), u"SQLFluff"_s);

    // Without PATH the folders of the user's own tools are still searched.
    QDir(home.path()).mkpath(u".dotnet/tools"_s);
    const QString tool = home.path() + u"/.dotnet/tools/tsqllint"_s;
    QFile::copy(fakeTsqllint(), tool);
    // Owner read and execute are set explicitly, so the copy can count as a program whatever
    // permissions copying gave it.
    QFile(tool).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    // The fake in `bin` isn't reachable now, only its copy under the home folder. The new search
    // replaces the earlier result, so sqlfluff, found a moment ago in /usr/bin, is gone.
    search(section, std::nullopt);
    EXPECT_EQ(section.found().value(ExternalLinterKind::tsqllint), tool);
    EXPECT_FALSE(section.found().contains(ExternalLinterKind::sqlfluff));
}

TEST_F(LintersSectionTests, AnUninstalledLinterKeepsItsSwitchAndShowsItsInstallRowAfterLookAgain) {
    const QString tsqllint = fakeTsqllint();
    CodeAnalysisSettings on;
    on.externalLinters.insert(u"tsqllint"_s, true);
    // Saved through the store and not through the switch, so the reload counter stays at 0 right
    // to the end of the test.
    ASSERT_TRUE(analysisStore->save(on));
    ExternalLintersSection section(access());
    search(section, bin.path());
    ASSERT_NE(section.toggle(ExternalLinterKind::tsqllint), nullptr);
    EXPECT_TRUE(section.toggle(ExternalLinterKind::tsqllint)->isChecked());
    // The rows come from the last search, so deleting the program changes nothing until the
    // section looks again.
    ASSERT_TRUE(QFile::remove(tsqllint));
    EXPECT_NE(section.toggle(ExternalLinterKind::tsqllint), nullptr); // no search of its own meanwhile
    section.lookAgainButton()->click();
    EXPECT_EQ(section.toggle(ExternalLinterKind::tsqllint), nullptr);
    EXPECT_EQ(section.installLabel(ExternalLinterKind::tsqllint)->text(),
              u"dotnet tool install -g TSQLLint"_s);
    // Losing the program doesn't clear its entry: the linter is still on in the settings if it is
    // installed again.
    EXPECT_TRUE(analysisStore->load().isEnabled(u"tsqllint"_s));
    EXPECT_EQ(*analysisReloads, 0);
}

TEST_F(LintersSectionTests, AFailedSaveAlertsAndTheSwitchReturns) {
    fakeTsqllint();
    // A plain file takes the place that the store below is given, which makes its save fail.
    QFile blocker(path(u"blocked"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The store is replaced before access() is called, because that call hands it to the section.
    analysisStore = std::make_shared<CodeAnalysisSettingsStore>(path(u"blocked"_s), TimeSource::live());
    ExternalLintersSection section(access());
    search(section, bin.path());
    QCheckBox* toggle = section.toggle(ExternalLinterKind::tsqllint);
    ASSERT_NE(toggle, nullptr);
    toggle->click();
    // The click turned the switch on, and the failed save puts it back to off, the state it had
    // before.
    EXPECT_FALSE(toggle->isChecked());
    ASSERT_EQ(Modal::shown().size(), 1u);
    const auto* alert = std::get_if<ModalAlert>(&Modal::shown().front());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text, u"Couldn't save the code analysis settings"_s);
    // The reload is requested once even though the save failed.
    EXPECT_EQ(*analysisReloads, 1);
}

TEST_F(LintersSectionTests, TheSearchRunsWhenShown) {
    ExternalLintersSection section(access());
    search(section, bin.path());
    // Building the section and calling locate() make one search between them, and showing the
    // section adds the second.
    EXPECT_EQ(desktop.programSearches, 1);
    section.show();
    EXPECT_EQ(desktop.programSearches, 2);
    EXPECT_EQ(section.findChild<QLabel*>(u"analysisSectionHeader"_s)->text(), u"External Linters"_s);
}
