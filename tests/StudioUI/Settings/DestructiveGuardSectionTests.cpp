// The guard levels per colour tag in the Editor tab: their order and defaults, each choice written
// at once, and an unreadable stored value replaced by the first choice.

#include "../Settings/SettingsTestSupport.h"

#include "AppLogic/Settings/AppSettings.h"
#include "StudioUI/Settings/DestructiveGuardSection.h"
#include "StudioUI/Settings/DestructiveGuardSettingsModel.h"
#include "StudioUI/Settings/EditorSettingsPane.h"

#include <QComboBox>
#include <QFormLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>

using namespace orvek;
using namespace orvek::testing;

namespace {

using DestructiveGuardSectionTests = SettingsFixture;

// The section's rows top to bottom: the label and the level shown.
std::vector<std::pair<QString, QString>> guardRows(const DestructiveGuardSection& section) {
    // Reads the form as laid out, so the result also proves the order of the rows. Rows without
    // both a label and a combo box are passed over, which keeps other content of the section out
    // of the list.
    std::vector<std::pair<QString, QString>> rows;
    auto* form = qobject_cast<QFormLayout*>(section.layout());
    // Without a form layout the list stays empty, and the caller's comparison fails instead of the
    // test crashing.
    if (!form) return rows;
    for (int row = 0; row < form->rowCount(); ++row) {
        auto* label = form->itemAt(row, QFormLayout::LabelRole);
        auto* field = form->itemAt(row, QFormLayout::FieldRole);
        // itemAt() returns null for a cell with nothing in it, so the field is checked before its
        // widget is asked for.
        auto* menu = field ? qobject_cast<QComboBox*>(field->widget()) : nullptr;
        if (!label || !menu) continue;
        rows.emplace_back(qobject_cast<QLabel*>(label->widget())->text(), menu->currentText());
    }
    return rows;
}

// Gives an empty object both when nothing is stored and when the bytes aren't JSON. A test that
// must tell the two apart has to ask defaults->contains().
QJsonObject storedGuard(const UserDefaults& defaults) {
    const auto bytes = defaults.bytes(AppSettings::destructiveGuardKey());
    return bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
}

} // namespace

TEST_F(DestructiveGuardSectionTests, WithNothingStoredTheRowsShowEachTagsDefaultFromProductionDown) {
    DestructiveGuardSection section(*defaults);
    EXPECT_EQ(section.title(), u"Before DROP, TRUNCATE or DROP COLUMN"_s);
    // Vectors compare element by element, so a row out of place, missing or extra fails as well as
    // a wrong level.
    const std::vector<std::pair<QString, QString>> expected{
        {u"Production"_s, u"Type the database name"_s},
        {u"Staging"_s, u"Ask"_s},
        {u"Test"_s, u"Ask"_s},
        {u"Development"_s, u"Don't ask"_s},
        {u"Untagged connections"_s, u"Don't ask"_s},
    };
    EXPECT_EQ(guardRows(section), expected);
    QComboBox* menu = section.levelMenu(ConnectionColorTag::test);
    ASSERT_EQ(menu->count(), 3);
    EXPECT_EQ(menu->itemText(0), u"Don't ask"_s);
    EXPECT_EQ(menu->itemText(2), u"Type the database name"_s);
    EXPECT_TRUE(section.note()->text().startsWith(u"Temp tables and table variables never ask."_s));
    EXPECT_TRUE(section.note()->text().endsWith(
        u"On \u201CType the database name\u201D, an UPDATE or DELETE without WHERE also needs the name typed."_s));
    EXPECT_FALSE(defaults->contains(AppSettings::destructiveGuardKey())); // showing writes nothing
}

TEST_F(DestructiveGuardSectionTests, EachChoiceWritesTheWholeMapAtOnce) {
    DestructiveGuardSection section(*defaults);
    QSignalSpy changes(&section.model(), &DestructiveGuardSettingsModel::levelsChanged);
    QComboBox* development = section.levelMenu(ConnectionColorTag::development);
    // Setting a combo box's index from code doesn't emit activated, which Qt keeps for the user's
    // choices, so the test emits it. The emission doesn't move the menu's own index, which is why
    // the shown level is checked on a second section further down.
    development->activated(development->findData(int(GuardLevel::ask)));
    // Only the chosen tag is in the map. The others stay absent and go on reading as their
    // defaults.
    EXPECT_EQ(storedGuard(*defaults),
              (QJsonObject{{u"levels"_s, QJsonObject{{u"development"_s, u"ask"_s}}}}));
    // A level equal to the default is stored like any other.
    QComboBox* production = section.levelMenu(ConnectionColorTag::production);
    production->activated(production->findData(int(GuardLevel::typeName)));
    // The second write must keep the first choice: the map is stored as a whole, so leaving
    // development out would put it back to its default.
    EXPECT_EQ(storedGuard(*defaults),
              (QJsonObject{{u"levels"_s,
                            QJsonObject{{u"development"_s, u"ask"_s}, {u"production"_s, u"typeName"_s}}}}));
    EXPECT_EQ(changes.count(), 2);
    // A section made later reads what was written.
    DestructiveGuardSection again(*defaults);
    EXPECT_EQ(again.levelMenu(ConnectionColorTag::development)->currentText(), u"Ask"_s);
    // Staging was never chosen and isn't in the stored map, so the reader fills in its default.
    EXPECT_EQ(AppSettings::destructiveGuard(*defaults).level(ConnectionColorTag::staging), GuardLevel::ask);
}

TEST_F(DestructiveGuardSectionTests, AnUnreadableValueShowsDefaultsAndTheFirstChoiceReplacesIt) {
    // Three ways to be unreadable: no JSON at all, an unknown level name, and levels that isn't an
    // object. In the second, test has the valid level off, yet its row must show Ask: one bad
    // entry discards the whole map.
    for (const QByteArray& unreadable :
         {QByteArray("not json"), QByteArray(R"({"levels": {"production": "sometimes", "test": "off"}})"),
          QByteArray(R"({"levels": 3})")}) {
        // Written anew in each round, since the choice at the end of the previous round left a
        // readable value behind.
        defaults->setBytes(AppSettings::destructiveGuardKey(), unreadable);
        DestructiveGuardSection section(*defaults);
        EXPECT_EQ(section.levelMenu(ConnectionColorTag::production)->currentText(),
                  u"Type the database name"_s)
            << unreadable.constData();
        EXPECT_EQ(section.levelMenu(ConnectionColorTag::test)->currentText(), u"Ask"_s)
            << unreadable.constData();
        QComboBox* staging = section.levelMenu(ConnectionColorTag::staging);
        staging->activated(staging->findData(int(GuardLevel::off)));
        // Nothing of the old value is merged in. Even the valid off for test is gone, and staging
        // is the only entry.
        EXPECT_EQ(storedGuard(*defaults), (QJsonObject{{u"levels"_s, QJsonObject{{u"staging"_s, u"off"_s}}}}))
            << unreadable.constData();
    }
}

TEST_F(DestructiveGuardSectionTests, TheEditorTabShowsItRightAfterTheUpdateDeleteQuestion) {
    EditorSettingsPane pane(services());
    ASSERT_NE(pane.destructiveGuard(), nullptr);
    // The section is a row of the pane's own form, so that form is reached through the section's
    // parent widget.
    auto* form = qobject_cast<QFormLayout*>(pane.destructiveGuard()->parentWidget()->layout());
    ASSERT_NE(form, nullptr);
    int guardRow = -1;
    int sectionRow = -1;
    QFormLayout::ItemRole role;
    form->getWidgetPosition(pane.guardMenu(), &guardRow, &role);
    form->getWidgetPosition(pane.destructiveGuard(), &sectionRow, &role);
    // A menu that isn't in this form would leave the row at -1 and make the sum below meaningless.
    ASSERT_GE(guardRow, 0);
    EXPECT_EQ(sectionRow, guardRow + 2); // the question, its note, then the section
}
