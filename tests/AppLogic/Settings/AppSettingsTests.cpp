/*
 * Checks how typed settings are read from and written to a key-value store, and how a toggle keeps
 * one of them in step. Readers interpret whatever value type is stored, falling back to a default
 * or clamping, and the integer cases also confirm that reading leaves the stored value alone.
 * PersistedToggle reads its key when constructed, then holds the state itself and writes and
 * signals on changes. Each table row gets its own TempDefaults, so no value leaks from one case
 * into the next.
 */
#include "../TestDefaults.h"
#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Settings/AppSettings.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace orvek;
using orvek::testing::TempDefaults;

TEST(AppSettings, IntegersAreClampedWithoutRewritingTheStore) {
    struct Case {
        QVariant stored; // invalid: missing
        qint64 maxRows;
        qint64 rowCap;
    };
    // Numbers are clamped and other types give the default. A stored 10 becomes 1000 for maxRows
    // but 100 for the row cap, and 9000000 becomes 5000000 for both. Zero is a number, so it
    // yields the minimum and not the default; the text "5000" and the boolean true are not
    // converted.
    const Case cases[] = {
        {QVariant(), 200000, 100000},
        {QVariant(qlonglong(10)), 1000, 100},
        {QVariant(qlonglong(0)), 1000, 100},
        {QVariant(qlonglong(100)), 1000, 100},
        {QVariant(qlonglong(5000)), 5000, 5000},
        {QVariant(qlonglong(9000000)), 5000000, 5000000},
        {QVariant(QStringLiteral("5000")), 200000, 100000},
        {QVariant(true), 200000, 100000},
    };
    for (const auto& c : cases) {
        TempDefaults defaults;
        // An invalid QVariant stands for a missing key, so nothing is written and the readers meet
        // an empty store.
        if (c.stored.isValid()) {
            defaults->setValue(AppSettings::maxRowsKey(), c.stored);
            defaults->setValue(AppSettings::editorRowCapKey(), c.stored);
        }
        EXPECT_EQ(AppSettings::maxRows(*defaults), c.maxRows) << c.stored.toString().toStdString();
        EXPECT_EQ(AppSettings::editorRowCap(*defaults), c.rowCap) << c.stored.toString().toStdString();
        // The raw value must still be the one stored, not the clamped one; for a missing key both
        // sides are an invalid QVariant.
        EXPECT_EQ(defaults->value(AppSettings::maxRowsKey()), c.stored);
    }
}

TEST(AppSettings, BooleansFollowTheirOwnTypeRules) {
    struct Case {
        QVariant stored;
        bool strict; // editorAutoCompletion, editorQueryParameters
        bool loose;  // editorWordWrap, editorShowLineNumbers
        bool plan;   // editorIncludeActualPlan
    };
    // The strict readers accept real booleans only and otherwise use their default, true, so "NO"
    // and 0 leave them on. The other readers also interpret text and numbers: "  +007" and 2 are
    // true, while "0", empty text and 0 are false. Those two groups differ only in the default for
    // a missing key, true for loose and false for plan.
    const Case cases[] = {
        {QVariant(), true, true, false},
        {QVariant(false), false, false, false},
        {QVariant(true), true, true, true},
        {QVariant(QStringLiteral("NO")), true, false, false},
        {QVariant(QStringLiteral("yes")), true, true, true},
        {QVariant(QStringLiteral("  +007")), true, true, true},
        {QVariant(QStringLiteral("0")), true, false, false},
        {QVariant(QStringLiteral("")), true, false, false},
        {QVariant(qlonglong(0)), true, false, false},
        {QVariant(qlonglong(2)), true, true, true},
    };
    for (const auto& c : cases) {
        TempDefaults defaults;
        if (c.stored.isValid())
            for (const QString& key : {AppSettings::autoCompletionKey(), AppSettings::queryParametersKey(),
                                       AppSettings::wordWrapKey(), AppSettings::showLineNumbersKey(),
                                       AppSettings::includeActualPlanKey()})
                defaults->setValue(key, c.stored);
        const std::string what = c.stored.toString().toStdString();
        EXPECT_EQ(AppSettings::autoCompletion(*defaults), c.strict) << what;
        EXPECT_EQ(AppSettings::queryParameters(*defaults), c.strict) << what;
        EXPECT_EQ(AppSettings::wordWrap(*defaults), c.loose) << what;
        EXPECT_EQ(AppSettings::showLineNumbers(*defaults), c.loose) << what;
        EXPECT_EQ(AppSettings::includeActualPlan(*defaults), c.plan) << what;
    }
}

TEST(AppSettings, WritersStoreBooleans) {
    TempDefaults defaults;
    AppSettings::setWordWrap(false, *defaults);
    AppSettings::setShowLineNumbers(false, *defaults);
    AppSettings::setIncludeActualPlan(true, *defaults);
    // The values are read back after a relaunch, so they must have outlived the instance that
    // wrote them.
    defaults.relaunch();
    EXPECT_EQ(defaults->boolean(AppSettings::wordWrapKey()), false);
    EXPECT_EQ(defaults->boolean(AppSettings::showLineNumbersKey()), false);
    EXPECT_EQ(defaults->boolean(AppSettings::includeActualPlanKey()), true);
}

TEST(DMLGuard, RawValuesMatchCaseSensitively) {
    struct Case {
        QVariant stored;
        DMLGuard guard;
    };
    // Only an exact raw value selects a guard. "Off" differs from "off" by case and falls back to
    // everyConnection, the strictest choice, as do unknown text and the boolean false.
    const Case cases[] = {
        {QVariant(), DMLGuard::everyConnection},
        {QVariant(QStringLiteral("off")), DMLGuard::off},
        {QVariant(QStringLiteral("Off")), DMLGuard::everyConnection},
        {QVariant(QStringLiteral("productionOnly")), DMLGuard::productionOnly},
        {QVariant(QStringLiteral("never")), DMLGuard::everyConnection},
        {QVariant(false), DMLGuard::everyConnection},
    };
    for (const auto& c : cases) {
        TempDefaults defaults;
        if (c.stored.isValid()) defaults->setValue(AppSettings::dmlGuardKey(), c.stored);
        EXPECT_EQ(AppSettings::dmlGuard(*defaults), c.guard) << c.stored.toString().toStdString();
    }
    EXPECT_EQ(DMLGuards::title(DMLGuard::everyConnection), QStringLiteral("On every connection"));
    EXPECT_EQ(DMLGuards::title(DMLGuard::productionOnly), QStringLiteral("On production connections only"));
    EXPECT_EQ(DMLGuards::title(DMLGuard::off), QStringLiteral("Never"));
    // Each raw value must parse back to its own case, or a saved choice would be read as a
    // different one.
    for (DMLGuard guard : DMLGuards::allCases)
        EXPECT_EQ(DMLGuards::fromRawValue(DMLGuards::rawValue(guard)), guard);
    EXPECT_FALSE(DMLGuards::fromRawValue(QStringLiteral("Off")));
}

TEST(ActualPlanSetting, WithoutAStoreNotifiesButWritesNothing) {
    PersistedToggle setting(AppSettings::includeActualPlanKey(), nullptr, false,
                            PersistedToggle::Reading::lenient);
    QSignalSpy spy(&setting, &PersistedToggle::isOnChanged);
    EXPECT_FALSE(setting.isOn());
    setting.setIsOn(true);
    EXPECT_TRUE(setting.isOn());
    EXPECT_EQ(spy.count(), 1);
    // Setting the same state again emits nothing, so the count stays at one.
    setting.setIsOn(true);
    EXPECT_EQ(spy.count(), 1);
}

TEST(ActualPlanSetting, StartsFromTheStoreAndWritesOnlyChanges) {
    TempDefaults defaults;
    defaults->setBoolean(AppSettings::includeActualPlanKey(), true);
    PersistedToggle setting(AppSettings::includeActualPlanKey(), defaults.get(), false,
                            PersistedToggle::Reading::lenient);
    EXPECT_TRUE(setting.isOn());
    QSignalSpy spy(&setting, &PersistedToggle::isOnChanged);

    // Removing the key behind the toggle's back makes a write detectable: if the next call stored
    // the unchanged value, the key would reappear. The toggle still holds true, since it does not
    // read the store again.
    defaults->remove(AppSettings::includeActualPlanKey());
    setting.setIsOn(true); // unchanged: nothing written back
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(defaults->contains(AppSettings::includeActualPlanKey()));

    // The held state flips from true to false, and this real change puts the key back in the
    // store.
    setting.toggle();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(defaults->boolean(AppSettings::includeActualPlanKey()), false);
}
