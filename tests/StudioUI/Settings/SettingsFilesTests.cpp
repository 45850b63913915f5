/*
 * Runs the import and export of formatting profiles and keymaps against the fixture's stores, with
 * choosers and alerts answered by script. A test sets the path to be chosen and queues an answer
 * before the call, then reads the list of modals shown: the chooser comes first and an alert, if
 * there is one, second. With no answer queued the chooser counts as cancelled. Outcomes are
 * checked in the stores, in the alert texts and in the files on disk.
 */
#include "SettingsTestSupport.h"

#include "StudioUI/Settings/SettingsFiles.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

using namespace orvek;
using namespace orvek::testing;

namespace {

class SettingsFilesTests : public SettingsFixture {
protected:
    // Returns the full path, ready to be handed to the chooser. Opening for writing empties an
    // existing file, so a name can be used again, and the file is closed on return. The check is a
    // non-fatal one because gtest's fatal assertions cannot be used in a function that returns a
    // value.
    QString write(const QString& name, const QByteArray& bytes) {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // The one alert shown after the chooser.
    ModalAlert alert(size_t index = 1) const { return std::get<ModalAlert>(Modal::shown().at(index)); }
};

} // namespace

TEST_F(SettingsFilesTests, ExportsSuggestOneFileNameAndWriteTheStoresBytes) {
    const QString standard = FormatProfile::builtIns().front().id;
    FormatProfileFiles::exportProfile(*profiles, standard);
    ASSERT_EQ(Modal::shown().size(), 1u);
    const auto request = std::get<ModalFileRequest>(Modal::shown()[0]);
    EXPECT_EQ(request.kind, ModalFileRequest::Kind::save);
    EXPECT_EQ(request.suggestedName, FormatProfile::builtIns().front().name + u".json"_s);
    EXPECT_FALSE(QFile::exists(path(request.suggestedName))); // cancelled: nothing written

    Modal::setChosenPaths({path(u"out.json"_s)});
    Modal::queueAnswer(ModalAnswer::ok);
    FormatProfileFiles::exportProfile(*profiles, standard);
    QFile out(path(u"out.json"_s));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // Compared with the store's own output, so the file has to hold those bytes and nothing else.
    EXPECT_EQ(out.readAll(), *profiles->exported(standard));

    Modal::queueAnswer(ModalAnswer::ok);
    KeymapFiles::exportKeymap(*keymaps);
    EXPECT_EQ(std::get<ModalFileRequest>(Modal::shown().back()).suggestedName, u"Orvek Keymap.json"_s);

    // A name with a slash or leading dots stays one file name in the chosen folder.
    EXPECT_FALSE(FormatProfileFiles::suggestedName(u"../../etc/passwd"_s).contains(u'/'));
    EXPECT_FALSE(FormatProfileFiles::suggestedName(u".hidden"_s).startsWith(u'.'));
}

TEST_F(SettingsFilesTests, AnExportOfAProfileThatIsGoneShowsNothing) {
    // The profile is looked up before the user is asked for a place, so an unknown id brings up no
    // chooser either.
    FormatProfileFiles::exportProfile(*profiles, u"no-such-profile"_s);
    EXPECT_TRUE(Modal::shown().empty());
}

TEST_F(SettingsFilesTests, ImportsThatFailSayWhyAndChangeNothing) {
    const qsizetype before = profiles->custom().size();
    // The first input is not JSON at all; the second is valid JSON that does not describe a
    // profile.
    for (const QByteArray& bytes : {QByteArray("not json"), QByteArray(R"({"something": "else"})")}) {
        Modal::clearShown();
        Modal::setChosenPaths({write(u"in.json"_s, bytes)});
        Modal::queueAnswer(ModalAnswer::ok);
        FormatProfileFiles::importProfile(*profiles);
        ASSERT_EQ(Modal::shown().size(), 2u);
        EXPECT_EQ(alert().text, u"Couldn't import the profile"_s);
        // The brackets hold the reason, which may differ between the two inputs, so only the fixed
        // text around it is checked.
        EXPECT_TRUE(alert().informativeText.startsWith(u"That file isn't an Orvek formatting profile ("_s));
        EXPECT_TRUE(alert().informativeText.endsWith(u")."_s));
    }
    EXPECT_EQ(profiles->custom().size(), before);

    // A file far too large is refused before it is read.
    Modal::clearShown();
    // 2,097,152 spaces, refused with the same opening words as any other file that is not a
    // keymap.
    Modal::setChosenPaths({write(u"big.json"_s, QByteArray(2 * 1024 * 1024, ' '))});
    Modal::queueAnswer(ModalAnswer::ok);
    KeymapFiles::importKeymap(*keymaps);
    ASSERT_EQ(Modal::shown().size(), 2u);
    EXPECT_EQ(alert().text, u"Couldn't import the keymap"_s);
    EXPECT_TRUE(alert().informativeText.startsWith(u"That file isn't an Orvek keymap ("_s));
}

TEST_F(SettingsFilesTests, AKeymapImportNamesTheEntriesItSkipped) {
    // One entry for each outcome: an unknown command, a known command with an unreadable chord,
    // and a valid pair.
    const QJsonObject bindings{
        {u"noSuchCommand"_s, u"⌘K"_s}, {u"runScript"_s, u"not a chord"_s}, {u"runStatement"_s, u"⌘E"_s}};
    const QJsonObject file{{u"format"_s, 1}, {u"preset"_s, u"orvek"_s}, {u"bindings"_s, bindings}};
    Modal::setChosenPaths({write(u"keys.json"_s, QJsonDocument(file).toJson())});
    Modal::queueAnswer(ModalAnswer::ok);
    KeymapFiles::importKeymap(*keymaps);
    ASSERT_EQ(Modal::shown().size(), 2u);
    EXPECT_EQ(alert().text, u"Some shortcuts weren't imported"_s);
    const QStringList lines = alert().informativeText.split(u'\n');
    EXPECT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.contains(u"noSuchCommand: no command has this name."_s));
    EXPECT_TRUE(lines.contains(
        u"runScript: \u201Cnot a chord\u201D isn't a shortcut; write it as Ctrl+Alt+K or \u2325\u2318K."_s));
    // The valid entry is taken although its neighbours were skipped; one bad entry does not reject
    // the file.
    EXPECT_TRUE(keymaps->keymap().isCustomised(KeyCommand::runStatement));

    // Every entry valid: no alert.
    const QJsonObject clean{{u"format"_s, 1},
                            {u"preset"_s, u"orvek"_s},
                            {u"bindings"_s, QJsonObject{{u"runStatement"_s, u"⌘E"_s}}}};
    Modal::clearShown();
    Modal::setChosenPaths({write(u"clean.json"_s, QJsonDocument(clean).toJson())});
    Modal::queueAnswer(ModalAnswer::ok);
    KeymapFiles::importKeymap(*keymaps);
    // The chooser alone: an import that takes everything says nothing.
    EXPECT_EQ(Modal::shown().size(), 1u);
}

TEST_F(SettingsFilesTests, ACancelledChooserReadsAndWritesNothing) {
    // The file exists and would raise an alert if it were read, so the absence of an alert below
    // shows that it was not. A path is set but no answer is queued, which makes all three choosers
    // cancelled ones.
    Modal::setChosenPaths({write(u"in.json"_s, "not json")});
    FormatProfileFiles::importProfile(*profiles);
    KeymapFiles::importKeymap(*keymaps);
    KeymapFiles::exportKeymap(*keymaps);
    EXPECT_EQ(Modal::shown().size(), 3u); // three choosers, no alert
    EXPECT_FALSE(QFile::exists(path(u"Orvek Keymap.json"_s)));
}
