/*
 * Gives a test its own temporary folder with real stores built over it, and bundles them into a
 * SettingsServices for panes and windows. SetUp creates the defaults before the four stores that
 * are handed them by pointer or reference. services() passes out raw pointers to what the fixture
 * owns, so a pane or window built from it must be gone before the fixture is. Tests read the same
 * stores directly to see what a pane wrote.
 */
#pragma once
#include "QStringPrinting.h"
// The settings panes over their own defaults file and support folder, with the Modal test host
// cleared.

#include "AppLogic/CodeAnalysisSettings/CodeAnalysisSettings.h"
#include "AppLogic/Settings/AliasSettings.h"
#include "AppLogic/Settings/FormatProfileStore.h"
#include "AppLogic/Settings/IndexNamingSettings.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "OrvekUI/Modal/Modal.h"
#include "Persistence/UserDefaults.h"
#include "StudioUI/Settings/SettingsServices.h"
#include "TextKit/ManualTimeSource.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace orvek::testing {

using namespace Qt::Literals::StringLiterals;

class SettingsFixture : public ::testing::Test {
protected:
    // The Modal state is static and shared by the whole test program, so leftovers of an earlier
    // test are cleared here.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Modal::clearShown();
        Modal::clearAnswers();
        Modal::setChosenPaths({});
        defaults = std::make_unique<UserDefaults>(dir.filePath(u"defaults.json"_s), TimeSource::live());
        aliases = std::make_unique<AliasSettings>(defaults.get(), false);
        indexNaming = std::make_unique<IndexNamingSettings>(defaults.get());
        keymaps = std::make_unique<KeymapStore>(defaults.get());
        profiles = std::make_unique<FormatProfileStore>(*defaults);
        analysisStore = std::make_shared<CodeAnalysisSettingsStore>(dir.path(), TimeSource::live());
    }

    SettingsServices services() const {
        SettingsServices s;
        s.defaults = defaults.get();
        s.aliases = aliases.get();
        s.indexNaming = indexNaming.get();
        s.keymaps = keymaps.get();
        s.formatProfiles = profiles.get();
        s.supportDirectory = dir.path();
        s.time = orvek::testing::ManualTimeSource::make();
        s.codeAnalysis = analysisStore;
        // The counter is captured as a shared pointer, so the callback stays valid even in a copy
        // that outlives the fixture.
        s.analysisChanged = [reloads = analysisReloads] { ++*reloads; };
        return s;
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Declared first, hence destroyed last: the folder is removed only after the stores that keep
    // files in it.
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AliasSettings> aliases;
    std::unique_ptr<IndexNamingSettings> indexNaming;
    std::unique_ptr<KeymapStore> keymaps;
    std::unique_ptr<FormatProfileStore> profiles;
    std::shared_ptr<const CodeAnalysisSettingsStore> analysisStore;
    // How many times the code analysis settings were saved (or tried to be).
    std::shared_ptr<int> analysisReloads = std::make_shared<int>(0);
};

} // namespace orvek::testing
