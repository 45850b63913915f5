#include "Persistence/InstallID.h"
#include "Persistence/UserDefaults.h"

#include "TestFiles.h"
#include "TextKit/TimeSource.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;

TEST(UserDefaults, KeepsValueTypesApartAcrossFiles) {
    QTemporaryDir temp;
    const QString path = temp.path() + QStringLiteral("/defaults.json");
    {
        UserDefaults defaults(path, TimeSource::live());
        defaults.setBoolean(QStringLiteral("flag"), true);
        defaults.setInteger(QStringLiteral("count"), 2);
        defaults.setNumber(QStringLiteral("ratio"), 2.0);
        defaults.setText(QStringLiteral("text"), QStringLiteral("2"));
        defaults.setBytes(QStringLiteral("blob"), QByteArray("\x00\x01\xff", 3));
        defaults.setInteger(QStringLiteral("big"), std::numeric_limits<qint64>::max());
        defaults.setText(QStringLiteral("group/key"), QStringLiteral("a/b"));
        ASSERT_TRUE(defaults.sync());
    }
    const QByteArray bytes = readBytes(path);
    EXPECT_TRUE(bytes.contains("\"ratio\" : {\n    \"$double\" : 2\n  }")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("\"count\" : 2,")) << bytes.toStdString();

    UserDefaults reread(path, TimeSource::live());
    EXPECT_EQ(reread.boolean(QStringLiteral("flag")), true);
    EXPECT_EQ(reread.integer(QStringLiteral("count")), 2);
    EXPECT_EQ(reread.number(QStringLiteral("count")), std::nullopt);
    EXPECT_EQ(reread.number(QStringLiteral("ratio")), 2.0);
    EXPECT_EQ(reread.integer(QStringLiteral("ratio")), std::nullopt);
    EXPECT_EQ(reread.text(QStringLiteral("text")), QStringLiteral("2"));
    EXPECT_EQ(reread.integer(QStringLiteral("text")), std::nullopt);
    EXPECT_EQ(reread.bytes(QStringLiteral("blob")), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(reread.integer(QStringLiteral("big")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(reread.text(QStringLiteral("group/key")), QStringLiteral("a/b"));
    EXPECT_EQ(reread.boolean(QStringLiteral("missing")), std::nullopt);
}

TEST(InstallID, StoredValidValueIsKeptAndNothingWritten) {
    QTemporaryDir temp;
    const QString path = temp.path() + QStringLiteral("/defaults.json");
    const QByteArray content = "{\n  \"installID\" : \"00c0ffee\",\n  \"other\" : 1\n}";
    writeBytes(path, content);
    {
        UserDefaults defaults(path, TimeSource::live());
        EXPECT_EQ(InstallID::current(defaults), QStringLiteral("00c0ffee"));
        EXPECT_EQ(InstallID::current(defaults), QStringLiteral("00c0ffee"));
    }
    EXPECT_EQ(readBytes(path), content);
}

TEST(InstallID, MalformedValueIsReplacedAndStored) {
    const QByteArray stored[] = {
        "\"00C0FFEE\"",  "\"00c0ffe\"",   "\"00c0ffee0\"",
        "\" 00c0ffee\"", "\"00c0ffee \"", "\"0x0c0ffe\"",
        "12345678",      "true",          "{\"$bytes\":\"MDBjMGZmZWU=\"}",
    };
    // The form is checked here on its own, not with the function under test.
    const QRegularExpression form(QStringLiteral("^[0-9a-f]{8}$"));
    for (const QByteArray& value : stored) {
        QTemporaryDir temp;
        const QString path = temp.path() + QStringLiteral("/defaults.json");
        writeBytes(path, "{\"installID\":" + value + "}");
        QString made;
        {
            UserDefaults defaults(path, TimeSource::live());
            made = InstallID::current(defaults);
            EXPECT_TRUE(form.match(made).hasMatch()) << value.toStdString() << " gave " << made.toStdString();
            EXPECT_NE(QByteArray('"' + made.toUtf8() + '"'), value) << "the stored value was kept";
            EXPECT_EQ(InstallID::current(defaults), made);
        }
        UserDefaults reread(path, TimeSource::live());
        EXPECT_EQ(reread.text(QStringLiteral("installID")), made) << value.toStdString();
    }
}

TEST(InstallID, TheFormIsEightLowerCaseHexDigits) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"00c0ffee", true},   {"0123abcd", true},  {"ffffffff", true},  {"00c0ffe", false},
        {"00c0ffee0", false}, {"00C0FFEE", false}, {"00c0ffeg", false}, {"", false},
        {"00c0ff e", false},  {"0x0c0ffe", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstallID::isValid(QString::fromLatin1(c.text)), c.valid) << c.text;
}

TEST(InstallID, MissingValueIsMadeOnce) {
    QTemporaryDir temp;
    const QString path = temp.path() + QStringLiteral("/defaults.json");
    QString first;
    {
        UserDefaults defaults(path, TimeSource::live());
        first = InstallID::current(defaults);
    }
    UserDefaults again(path, TimeSource::live());
    EXPECT_EQ(InstallID::current(again), first);
    EXPECT_EQ(QJsonDocument::fromJson(readBytes(path)).object().value(QStringLiteral("installID")).toString(),
              first);
}

TEST(InstallID, FormatKeepsLeadingZeros) {
    EXPECT_EQ(InstallID::format(255), QStringLiteral("000000ff"));
    EXPECT_EQ(InstallID::format(0), QStringLiteral("00000000"));
    EXPECT_EQ(InstallID::format(0xffffffffu), QStringLiteral("ffffffff"));
    EXPECT_TRUE(InstallID::isValid(QStringLiteral("0a1b2c3d")));
    EXPECT_FALSE(InstallID::isValid(QStringLiteral("0a1b2c3g")));
}

TEST(UserDefaults, DamagedFileIsSetAsideAndReported) {
    QTemporaryDir temp;
    const QString path = temp.path() + QStringLiteral("/defaults.json");
    const QByteArray damaged = "{\"a\": 1, \"installID\": ";
    writeBytes(path, damaged);
    QString made;
    {
        UserDefaults defaults(path, TimeSource::live());
        ASSERT_TRUE(defaults.problem().has_value());
        EXPECT_TRUE(defaults.problem()->text.contains(QStringLiteral("defaults.json")));
        made = InstallID::current(defaults);
    }
    const QStringList files = entries(temp.path());
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files[0].startsWith(QStringLiteral("defaults.corrupt-")));
    EXPECT_EQ(readBytes(temp.path() + QLatin1Char('/') + files[0]), damaged);
    UserDefaults reread(path, TimeSource::live());
    EXPECT_FALSE(reread.problem().has_value());
    EXPECT_EQ(InstallID::current(reread), made); // kept from now on
}

// Changes go to the file after the turn that made them, written on a thread of the settings' own:
// the last of many changes is what the file holds, a removal removes, and going, the settings wait
// for the write under way and leave nothing asked for unwritten.
TEST(UserDefaults, ChangesReachTheFileAfterTheirTurnTheLastOneWinning) {
    QTemporaryDir temp;
    const QString path = temp.path() + QStringLiteral("/defaults.json");
    const auto fileHolds = [&](const QByteArray& wanted) {
        for (int i = 0; i < 5000; ++i) {
            if (readBytes(path).contains(wanted)) return true;
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        return false;
    };
    {
        UserDefaults defaults(path, TimeSource::live());
        for (int i = 0; i <= 100; ++i)
            defaults.setInteger(QStringLiteral("count"), i);
        defaults.setText(QStringLiteral("folder"), QStringLiteral("scripts"));
        EXPECT_FALSE(readBytes(path).contains("\"count\"")); // not in the turn of the change
        EXPECT_TRUE(fileHolds("\"count\" : 100,"));
        EXPECT_TRUE(fileHolds("\"folder\" : \"scripts\""));

        defaults.remove(QStringLiteral("folder"));
        defaults.setText(QStringLiteral("last"), QStringLiteral("kept"));
        // Gone before the turn ends: the change is written all the same.
    }
    const QByteArray bytes = readBytes(path);
    EXPECT_TRUE(bytes.contains("\"last\" : \"kept\"")) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains("\"folder\"")) << bytes.toStdString();
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}
