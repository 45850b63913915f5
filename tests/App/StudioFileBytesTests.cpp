// A script's bytes through the composed window: opened with File > Open, typed into, formatted and
// saved with Ctrl+S, a file keeps every byte it held but for the change made, in the encoding it was
// read in, with its mark or without; and where the text can no longer be written in that encoding,
// the user is asked before the file changes its encoding.

#include "AppLogic/FileOperations/TextFileCodec.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/Qsci.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioTestHarness.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvek::apptest {
namespace {

// One way a file can hold its text: the bytes on disk, the mark they begin with, the text the user
// sees, and how the one character the test types is written in that encoding.
struct BytesFixture {
    const char* name;
    QByteArray bytes;
    qsizetype markLength;
    QString shown;
    QByteArray typedX;            // "x" in the file's encoding
    std::vector<QByteArray> kept; // bytes that survive a format (what the formatter leaves alone)
    TextFileEncoding encoding;
};

QByteArray utf16Of(const QString& text, bool littleEndian) {
    QByteArray out;
    for (QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        out.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
    }
    return out;
}

QByteArray utf32Of(const QString& text, bool littleEndian) {
    QByteArray out;
    for (char32_t u : text.toUcs4()) {
        const char b[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char(u >> 24)};
        for (int i = 0; i < 4; ++i)
            out.append(littleEndian ? b[i] : b[3 - i]);
    }
    return out;
}

const QString scriptText = u"select N'caf\u00e9 \U0001F600' as a;\n-- note\n"_s;

std::vector<BytesFixture> bytesFixtures() {
    const QByteArray utf8 = scriptText.toUtf8();
    std::vector<BytesFixture> out;
    out.push_back({"UTF-8", utf8, 0, scriptText, "x", {"caf\xC3\xA9"}, TextFileEncoding::utf8});
    out.push_back({"UTF-8 with mark",
                   "\xEF\xBB\xBF" + utf8,
                   3,
                   scriptText,
                   "x",
                   {"caf\xC3\xA9"},
                   TextFileEncoding::utf8BOM});
    out.push_back({"UTF-16 LE",
                   QByteArray("\xFF\xFE", 2) + utf16Of(scriptText, true),
                   2,
                   scriptText,
                   QByteArray("x\0", 2),
                   {utf16Of(u"caf\u00e9"_s, true)},
                   TextFileEncoding::utf16LE});
    out.push_back({"UTF-16 BE",
                   QByteArray("\xFE\xFF", 2) + utf16Of(scriptText, false),
                   2,
                   scriptText,
                   QByteArray("\0x", 2),
                   {utf16Of(u"caf\u00e9"_s, false)},
                   TextFileEncoding::utf16BE});
    out.push_back({"UTF-32 LE",
                   QByteArray("\xFF\xFE\0\0", 4) + utf32Of(scriptText, true),
                   4,
                   scriptText,
                   QByteArray("x\0\0\0", 4),
                   {utf32Of(u"caf\u00e9"_s, true)},
                   TextFileEncoding::utf32LE});
    out.push_back({"UTF-32 BE",
                   QByteArray("\0\0\xFE\xFF", 4) + utf32Of(scriptText, false),
                   4,
                   scriptText,
                   QByteArray("\0\0\0x", 4),
                   {utf32Of(u"caf\u00e9"_s, false)},
                   TextFileEncoding::utf32BE});
    // A script in the Windows code page: the euro sign is 80, é is E9.
    out.push_back({"Windows-1252",
                   "select 'caf\xE9 \x80' as a;\n-- note\n",
                   0,
                   u"select 'caf\u00e9 \u20ac' as a;\n-- note\n"_s,
                   "x",
                   {"caf\xE9 \x80"},
                   TextFileEncoding::windows1252});
    // UTF-8 but for one byte: read as UTF-8, the byte a character of its own that writes back as it.
    out.push_back({"invalid UTF-8",
                   "select N'caf\xC3\xA9', '\xFF' as a;\n-- note\n",
                   0,
                   u"select N'caf\u00e9', '\uEFFF' as a;\n-- note\n"_s,
                   "x",
                   {"N'caf\xC3\xA9'", "'\xFF'"},
                   TextFileEncoding::utf8StrayBytes});
    // Some export tools leave a NUL in a script; what follows it is still the script.
    out.push_back({"a NUL",
                   QByteArray("select 1 as a;\n-- \0 left by an export\nSELECT 2 AS b;\n", 53),
                   0,
                   u"select 1 as a;\n-- "_s + QChar(0) + u" left by an export\nSELECT 2 AS b;\n"_s,
                   "x",
                   {QByteArray("-- \0 left", 9)},
                   TextFileEncoding::utf8});
    out.push_back({"no final line break",
                   "select 1 as a;\nSELECT 2 AS b",
                   0,
                   u"select 1 as a;\nSELECT 2 AS b"_s,
                   "x",
                   {"SELECT 2 AS b"},
                   TextFileEncoding::utf8});
    return out;
}

enum class Step { save, typeThenSave, formatThenSave };

const char* stepName(Step step) {
    switch (step) {
    case Step::save:
        return "open, save";
    case Step::typeThenSave:
        return "open, type a character, save";
    case Step::formatThenSave:
        return "open, format, save";
    }
    return "";
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

EditorTabView* bytesTabView(EditorWindow& window) {
    return qobject_cast<EditorTabView*>(window.groupsArea()->groupView(0)->content());
}

// File > Open with the path the chooser answers; the tab opened, once its editor shows it.
EditorTabModel* openByMenu(StudioHarness& app, EditorWindow& window, const QString& path) {
    Modal::setChosenPaths({path});
    Modal::queueAnswer(ModalAnswer::ok);
    app.menuItem(u"File"_s, u"Open\u2026"_s)->trigger();
    EditorTabModel* tab = nullptr;
    const bool shown = test::waitUntil([&] {
        tab = app.model().selectedTab();
        EditorTabView* view = bytesTabView(window);
        return tab && tab->fileURL() && QFileInfo(*tab->fileURL()).fileName() == QFileInfo(path).fileName() &&
               view && view->tab() == tab;
    });
    Modal::setChosenPaths({});
    return shown ? tab : nullptr;
}

// A key whose character no Latin-1 key name covers, as a keyboard layout sends it.
void typeCharacter(QWidget* editor, const QString& character) {
    QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, character, Qt::NoModifier);
    QCoreApplication::processEvents();
}

// Ctrl+S in the editor, then the save's end.
void pressSave(StudioHarness& app, EditorTabModel& tab, QWidget* editor) {
    app.press(editor, QKeyCombination(Qt::ControlModifier, Qt::Key_S));
    ASSERT_TRUE(test::waitUntil([&] { return !tab.saveTask; }));
    QCoreApplication::processEvents();
}

TEST(StudioFileBytes, EveryEncodingKeepsItsBytesThroughOpenTypeFormatAndSave) {
    StudioHarness app;
    EditorWindow& window = app.start();
    QTemporaryDir dir;
    int n = 0;
    for (const BytesFixture& f : bytesFixtures()) {
        for (Step step : {Step::save, Step::typeThenSave, Step::formatThenSave}) {
            SCOPED_TRACE(std::string(f.name) + ": " + stepName(step));
            const QString path = dir.filePath(u"script%1.sql"_s.arg(++n));
            ASSERT_TRUE(writeBytes(path, f.bytes));
            EditorTabModel* tab = openByMenu(app, window, path);
            ASSERT_NE(tab, nullptr);
            // A file that is UTF-8 but for stray bytes says so when it opens (below).
            if (f.encoding == TextFileEncoding::utf8StrayBytes) {
                ASSERT_TRUE(test::waitUntil([] { return Modal::shown().size() == 2u; }));
            }
            Modal::clearShown();
            SQLEditorController& editor = bytesTabView(window)->controller();
            QWidget* text = editor.view();
            // What the user sees is the whole text, NUL and all.
            ASSERT_TRUE(test::waitUntil([&] { return editor.text() == f.shown; }))
                << editor.text().toStdString();
            EXPECT_EQ(tab->text(), f.shown);
            EXPECT_EQ(tab->fileEncoding(), f.encoding);
            text->setFocus();

            QByteArray expected = f.bytes;
            if (step == Step::typeThenSave) {
                editor.setSelection({0, 0});
                QTest::keyClicks(text, u"x"_s);
                ASSERT_TRUE(test::waitUntil([&] { return tab->text() == u"x"_s + f.shown; }))
                    << tab->text().toStdString();
                expected.insert(f.markLength, f.typedX);
            }
            if (step == Step::formatThenSave) {
                const auto format = window.hub().keys().chord(KeyCommand::format);
                ASSERT_TRUE(format && format->qtKeyCombination());
                app.press(text, *format->qtKeyCombination());
                ASSERT_TRUE(test::waitUntil([&] { return tab->text() == editor.text() && tab->isDirty(); }))
                    << editor.text().toStdString();
            }
            pressSave(app, *tab, text);
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_TRUE(Modal::shown().empty()) << "nothing to ask";
            const QByteArray disk = readBytes(path);
            if (step == Step::formatThenSave) {
                // The formatted text, in the file's own encoding and mark; what the formatter left
                // alone is still there byte for byte.
                EXPECT_EQ(disk.first(f.markLength), f.bytes.first(f.markLength));
                for (const QByteArray& kept : f.kept)
                    EXPECT_TRUE(disk.contains(kept)) << disk.toHex(' ').toStdString();
                const auto back = TextFileCodec::decode(disk);
                ASSERT_TRUE(back.has_value());
                EXPECT_EQ(back->text, editor.text());
                EXPECT_EQ(back->encoding, f.encoding);
            } else {
                EXPECT_EQ(disk, expected) << disk.toHex(' ').toStdString();
            }
            EXPECT_FALSE(tab->isDirty());
            app.model().close(tab->id());
            QCoreApplication::processEvents();
        }
    }
}

// A character the file's code page has no byte for: Ctrl+S asks before the file changes its
// encoding; Cancel leaves every byte on disk as it was, "Save as UTF-8" writes UTF-8 from then on.
// Save As asks the same.
TEST(StudioFileBytes, ACharacterTheEncodingCannotHoldAsksBeforeTheEncodingChanges) {
    StudioHarness app;
    EditorWindow& window = app.start();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"legacy.sql"_s);
    const QByteArray original("select 'caf\xE9' as a;\n");
    ASSERT_TRUE(writeBytes(path, original));
    EditorTabModel* tab = openByMenu(app, window, path);
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->fileEncoding(), TextFileEncoding::windows1252);
    SQLEditorController& editor = bytesTabView(window)->controller();
    QWidget* text = editor.view();
    text->setFocus();
    editor.setSelection({0, 0});
    typeCharacter(text, u"\u0142"_s); // ł: no byte of the code page
    const QString typed = u"\u0142select 'caf\u00e9' as a;\n"_s;
    ASSERT_TRUE(test::waitUntil([&] { return tab->text() == typed; })) << tab->text().toStdString();

    // Unanswered, the question is cancelled: nothing is written, nothing else said.
    Modal::clearShown();
    pressSave(app, *tab, text);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Modal::shown().size(), 1u);
    const auto* asked = std::get_if<ModalAlert>(&Modal::shown().front());
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->text, u"Save \u201Clegacy.sql\u201D as UTF-8?"_s);
    EXPECT_EQ(asked->informativeText,
              u"It was read as Windows-1252, which can't hold some of the characters it now holds. In UTF-8 "
              u"it keeps them all, but programs that expect the old encoding may show them wrongly."_s);
    EXPECT_EQ(asked->buttons, (QStringList{u"Save as UTF-8"_s, u"Cancel"_s}));
    EXPECT_EQ(readBytes(path), original);
    EXPECT_EQ(tab->fileEncoding(), TextFileEncoding::windows1252);
    EXPECT_TRUE(tab->isDirty());

    // Save As onto another name asks too, and writes nothing there on Cancel.
    const QString copy = dir.filePath(u"copy.sql"_s);
    Modal::clearShown();
    Modal::setChosenPaths({copy});
    Modal::queueAnswer(ModalAnswer::ok);
    app.press(text, QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_S));
    ASSERT_TRUE(test::waitUntil([&] { return Modal::shown().size() == 2u; }));
    Modal::setChosenPaths({});
    const auto* again = std::get_if<ModalAlert>(&Modal::shown().back());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text, u"Save \u201Ccopy.sql\u201D as UTF-8?"_s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(tab->fileURL(), path);

    // Agreed: the file is the text in UTF-8, without a mark, and the tab writes UTF-8 from now on.
    Modal::clearShown();
    Modal::queueAnswer(ModalAnswer::firstButton);
    pressSave(app, *tab, text);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(test::waitUntil([&] { return !tab->isDirty(); }));
    EXPECT_EQ(Modal::shown().size(), 1u);
    EXPECT_EQ(readBytes(path), typed.toUtf8());
    EXPECT_EQ(tab->fileEncoding(), TextFileEncoding::utf8);
    // A character the code page holds never asks: a file of its own stays in it.
    const QString other = dir.filePath(u"other.sql"_s);
    ASSERT_TRUE(writeBytes(other, original));
    EditorTabModel* second = openByMenu(app, window, other);
    ASSERT_NE(second, nullptr);
    SQLEditorController& secondEditor = bytesTabView(window)->controller();
    secondEditor.view()->setFocus();
    secondEditor.setSelection({0, 0});
    typeCharacter(secondEditor.view(), u"\u20ac"_s);
    ASSERT_TRUE(test::waitUntil([&] { return second->isDirty(); }));
    Modal::clearShown();
    pressSave(app, *second, secondEditor.view());
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(Modal::shown().empty());
    EXPECT_EQ(readBytes(other), "\x80" + original);
    EXPECT_EQ(second->fileEncoding(), TextFileEncoding::windows1252);
}

// What a Scintilla view shows in place of a character, or empty when it draws the character itself.
QByteArray representation(QWidget* textView, const QString& character) {
    auto* view = qobject_cast<QsciScintillaBase*>(textView);
    if (!view) return "(no Scintilla view)";
    char shown[32] = {};
    const QByteArray encoded = character.toUtf8();
    view->SendScintilla(QsciScintillaBase::SCI_GETREPRESENTATION, encoded.constData(), shown);
    return QByteArray(shown);
}

// A script that is UTF-8 but for a stray byte, a Latin-1 "é" another editor left among UTF-8
// accented letters: it opens as the UTF-8 it is, saying so, its letters shown as themselves and the
// byte marked with its number; saved unedited it keeps every byte, and a typed "é" is written in
// UTF-8 without asking. A script in the Windows code page, beside it, still reads in the code page.
TEST(StudioFileBytes, AUtf8FileWithAStrayByteOpensAsUtf8AndKeepsTheByte) {
    StudioHarness app;
    EditorWindow& window = app.start();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"stray.sql"_s);
    const QByteArray original("SELECT N'r\xC3\xA9sum\xC3\xA9' AS cv, N'caf\xE9' AS drink;\r\n");
    ASSERT_TRUE(writeBytes(path, original));
    Modal::clearShown();
    EditorTabModel* tab = openByMenu(app, window, path);
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(test::waitUntil([] { return Modal::shown().size() == 2u; })); // the chooser, the note
    const auto* note = std::get_if<ModalAlert>(&Modal::shown().back());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text, u"\u201Cstray.sql\u201D is UTF-8 but for one byte"_s);
    EXPECT_EQ(note->informativeText,
              u"A byte that is no part of a UTF-8 character shows marked with its number, such as "
              u"\u201CxE9\u201D. Saving writes it back as it was, and what you type as UTF-8."_s);
    SQLEditorController& editor = bytesTabView(window)->controller();
    QWidget* text = editor.view();
    const QString stray(QChar(0xEFE9));
    EXPECT_EQ(editor.text(), u"SELECT N'r\u00e9sum\u00e9' AS cv, N'caf"_s + stray + u"' AS drink;\r\n"_s);
    EXPECT_EQ(tab->fileEncoding(), TextFileEncoding::utf8StrayBytes);
    EXPECT_EQ(representation(text, stray), "xE9");
    EXPECT_EQ(representation(text, u"\u00e9"_s), "") << "the letters show as themselves";

    Modal::clearShown();
    text->setFocus();
    pressSave(app, *tab, text);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(readBytes(path), original);

    editor.setSelection({0, 0});
    typeCharacter(text, u"\u00e9"_s);
    ASSERT_TRUE(test::waitUntil([&] { return tab->isDirty(); }));
    pressSave(app, *tab, text);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(Modal::shown().empty()) << "nothing to ask";
    EXPECT_EQ(readBytes(path), "\xC3\xA9" + original);
    EXPECT_EQ(tab->fileEncoding(), TextFileEncoding::utf8StrayBytes);

    // Opened again it reads the same; a Windows-1252 script says nothing and stays in its code page.
    app.model().close(tab->id());
    QCoreApplication::processEvents();
    const QString legacy = dir.filePath(u"legacy.sql"_s);
    ASSERT_TRUE(writeBytes(legacy, "SELECT 'caf\xE9', 'na\xEFve';\r\n"));
    Modal::clearShown();
    EditorTabModel* codePage = openByMenu(app, window, legacy);
    ASSERT_NE(codePage, nullptr);
    EXPECT_EQ(codePage->fileEncoding(), TextFileEncoding::windows1252);
    EXPECT_EQ(bytesTabView(window)->controller().text(), u"SELECT 'caf\u00e9', 'na\u00efve';\r\n"_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(Modal::shown().size(), 1u) << "the chooser only";
}

// Half of a UTF-16 pair has no form in the editor's text: opening the file says so, saving it
// unedited gives back its bytes, and an edited text replaces the file only when the user agrees.
TEST(StudioFileBytes, AFileHoldingWhatTheEditorCannotIsSaidAtOpenAndAskedBeforeASave) {
    StudioHarness app;
    EditorWindow& window = app.start();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"half.sql"_s);
    const QByteArray original("\xFF\xFE"
                              "a\0\x00\xD8"
                              "b\0\n\0",
                              10);
    ASSERT_TRUE(writeBytes(path, original));
    Modal::clearShown();
    EditorTabModel* tab = openByMenu(app, window, path);
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return Modal::shown().size() == 2u; })); // the chooser, the note
    const auto* note = std::get_if<ModalAlert>(&Modal::shown().back());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text, u"\u201Chalf.sql\u201D holds text the editor can't show as it is"_s);
    EXPECT_EQ(
        note->informativeText,
        u"It holds half of a UTF-16 character pair, which the editor shows as \u201C?\u201D. Saving your "
        u"edits writes \u201C?\u201D in its place, so you'll be asked before the file is saved over."_s);
    SQLEditorController& editor = bytesTabView(window)->controller();
    QWidget* text = editor.view();
    EXPECT_EQ(editor.text(), u"a?b\n"_s);

    // Unedited, the tab still holds the file's own text: its bytes come back without a question.
    Modal::clearShown();
    text->setFocus();
    pressSave(app, *tab, text);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(Modal::shown().empty());
    EXPECT_EQ(readBytes(path), original);

    editor.setSelection({0, 0});
    QTest::keyClicks(text, u"x"_s);
    ASSERT_TRUE(test::waitUntil([&] { return tab->text() == u"xa?b\n"_s; }));
    pressSave(app, *tab, text);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Modal::shown().size(), 1u);
    const auto* asked = std::get_if<ModalAlert>(&Modal::shown().front());
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->text,
              u"Save \u201Chalf.sql\u201D with \u201C?\u201D in place of what the editor can't show?"_s);
    EXPECT_EQ(asked->buttons, (QStringList{u"Save"_s, u"Cancel"_s}));
    EXPECT_EQ(readBytes(path), original);
    EXPECT_TRUE(tab->isDirty());

    Modal::queueAnswer(ModalAnswer::firstButton);
    pressSave(app, *tab, text);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(test::waitUntil([&] { return !tab->isDirty(); }));
    EXPECT_EQ(readBytes(path), QByteArray("\xFF\xFE"
                                          "x\0a\0?\0b\0\n\0",
                                          12));
    // What the file holds now the editor holds too: no more questions.
    Modal::clearShown();
    QTest::keyClicks(text, u"y"_s);
    ASSERT_TRUE(test::waitUntil([&] { return tab->isDirty(); }));
    pressSave(app, *tab, text);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(Modal::shown().empty());
}

} // namespace
} // namespace orvek::apptest
