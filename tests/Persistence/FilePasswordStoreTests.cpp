/*
 * Exercises a store that keeps passwords in one JSON file, and the switch that selects it in place
 * of the keyring. The store tests each work in a temporary folder, call FilePasswordStore and,
 * where it matters, look at the file behind it for its mode, bytes and neighbours. Parsing the
 * switch is tested apart from reading the environment, because the latter changes state shared by
 * the whole process and has to put it back.
 */
#include "Persistence/AppPaths.h"
#include "Persistence/FilePasswordStore.h"
#include "Persistence/PasswordStoreChoice.h"

#include "TestFiles.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

using namespace orvek;
using namespace orvek::testing;

namespace {

// Keeps just the permission bits, so a regular file's 0100600 becomes 0600. If stat fails, the
// zeroed struct gives 0, which doesn't match the expected 0600.
mode_t fileMode(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

} // namespace

TEST(FilePasswordStore, MissingFileReadsAbsentAndDeleteWritesNothing) {
    QTemporaryDir temp;
    FilePasswordStore store(temp.path());
    const QUuid id = QUuid::createUuid();
    // An absent password is a success holding no value, which callers can tell apart from a store
    // that couldn't be read.
    EXPECT_EQ(valueOf(store.password(id)), std::optional<QString>());
    EXPECT_TRUE(store.deletePassword(id).has_value());
    EXPECT_TRUE(entries(temp.path()).isEmpty());
}

TEST(FilePasswordStore, SetReadDeleteWithOwnerOnlyFile) {
    QTemporaryDir temp;
    // The folder "sub" doesn't exist yet; the first set has to make it.
    FilePasswordStore store(temp.path() + QStringLiteral("/sub"));
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    ASSERT_TRUE(store.setPassword(QStringLiteral("p\u00e4ss/\"1"), first).has_value());
    EXPECT_EQ(fileMode(store.path()), mode_t(0600));
    ASSERT_TRUE(store.setPassword(QStringLiteral("two"), second).has_value());
    // Setting an id again replaces its entry, so three sets on two ids leave the two members
    // counted below.
    ASSERT_TRUE(store.setPassword(QStringLiteral("one"), first).has_value());
    EXPECT_EQ(valueOf(store.password(first)), std::optional<QString>(QStringLiteral("one")));
    EXPECT_EQ(valueOf(store.password(second)), std::optional<QString>(QStringLiteral("two")));

    const QJsonObject object = QJsonDocument::fromJson(readBytes(store.path())).object();
    EXPECT_EQ(object.size(), 2);
    // The member name is the id in upper case without braces, as in the literals of the
    // damaged-file test.
    EXPECT_EQ(object.value(first.toString(QUuid::WithoutBraces).toUpper()).toString(), QStringLiteral("one"));
    EXPECT_FALSE(readBytes(store.path()).contains('\n')); // compact

    ASSERT_TRUE(store.deletePassword(first).has_value());
    EXPECT_EQ(valueOf(store.password(first)), std::optional<QString>());
    EXPECT_EQ(valueOf(store.password(second)), std::optional<QString>(QStringLiteral("two")));
    EXPECT_EQ(entries(temp.path() + QStringLiteral("/sub")),
              QStringList{QStringLiteral("dev-passwords.json")});
}

TEST(FilePasswordStore, ReplacedFileIsOwnerOnlyEvenIfItWasNot) {
    QTemporaryDir temp;
    FilePasswordStore store(temp.path());
    // An empty object is a valid store, so the set succeeds and only the mode is in question.
    writeBytes(store.path(), "{}");
    QFile::setPermissions(store.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
    ASSERT_TRUE(store.setPassword(QStringLiteral("x"), QUuid::createUuid()).has_value());
    EXPECT_EQ(fileMode(store.path()), mode_t(0600));
}

// A missing file means no passwords, but one that exists and isn't an object of strings is an
// error. Taking it for an empty store would let the next set overwrite whatever could still be
// rescued from it.
TEST(FilePasswordStore, DamagedFileFailsEveryCallAndStaysUntouched) {
    const QByteArray cases[] = {
        "",
        "{\"A\":",
        "[\"x\"]",
        "{\"6F1C2B3A-0D4E-4F50-8A6B-7C8D9E0F1A2B\":42}",
        "{\"6F1C2B3A-0D4E-4F50-8A6B-7C8D9E0F1A2B\":\"hunter2\",\"B\":{\"nested\":\"hunter3\"}}",
    };
    for (const QByteArray& content : cases) {
        QTemporaryDir temp;
        FilePasswordStore store(temp.path());
        writeBytes(store.path(), content);
        const QUuid id = QUuid::createUuid();
        const auto read = store.password(id);
        ASSERT_FALSE(read.has_value()) << content.toStdString();
        // The error may reach a log or the screen, so it must not quote the file; both passwords
        // in the last case share this prefix, so one search covers them.
        EXPECT_FALSE(read.error().text.contains(QStringLiteral("hunter")));
        EXPECT_FALSE(store.setPassword(QStringLiteral("new"), id).has_value());
        EXPECT_FALSE(store.deletePassword(id).has_value());
        EXPECT_EQ(readBytes(store.path()), content);
    }
}

TEST(FilePasswordStore, ConcurrentSetsAllSurvive) {
    QTemporaryDir temp;
    FilePasswordStore store(temp.path());
    std::vector<QUuid> ids(16);
    for (QUuid& id : ids)
        id = QUuid::createUuid();
    std::vector<std::thread> threads;
    // Thread 1 sets entries 1, 5, 9 and 13, and so on, so no two threads share an id. They do
    // share the file: a set that rewrote it from a stale copy would drop another thread's entry.
    for (size_t t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (size_t i = t; i < ids.size(); i += 4)
                (void)store.setPassword(QString::number(i), ids[i]);
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Results were discarded in the threads, so a set that failed shows up here as a missing
    // password.
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(valueOf(store.password(ids[i])), std::optional<QString>(QString::number(i)));
}

TEST(PasswordStoreChoice, KeyringUnlessSwitchedOnExplicitly) {
    struct Case {
        std::optional<QString> text;
        bool fileStore;
    };
    // Case doesn't matter, but surrounding space does: " 1" isn't trimmed and leaves the keyring
    // in use.
    const Case cases[] = {
        {std::nullopt, false},
        {QString(), false},
        {QStringLiteral("1"), true},
        {QStringLiteral("TRUE"), true},
        {QStringLiteral("yes"), true},
        {QStringLiteral("0"), false},
        {QStringLiteral("false"), false},
        {QStringLiteral("maybe"), false},
        {QStringLiteral(" 1"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PasswordStoreChoice::useFileStore(PasswordStoreChoice::parseSwitch(c.text)), c.fileStore)
            << c.text.value_or(QStringLiteral("(unset)")).toStdString();
    // An unknown word parses to no answer rather than to "off"; useFileStore then turns no answer
    // into the keyring.
    EXPECT_EQ(PasswordStoreChoice::parseSwitch(QStringLiteral("maybe")), std::nullopt);
}

TEST(PasswordStoreChoice, LiveStoreFollowsTheVariable) {
    const QByteArray saved = qgetenv(PasswordStoreChoice::environmentVariable);
    const bool wasSet = qEnvironmentVariableIsSet(PasswordStoreChoice::environmentVariable);
    QTemporaryDir temp;
    const auto previousOverride = AppPaths::supportDirectoryOverride();
    // Points the live store at the temporary folder, away from the usual support folder.
    AppPaths::setSupportDirectoryOverride(temp.path());
    qunsetenv(PasswordStoreChoice::environmentVariable);
    EXPECT_EQ(dynamic_cast<FilePasswordStore*>(PasswordStoreChoice::live().get()), nullptr);
    qputenv(PasswordStoreChoice::environmentVariable, "1");
    const auto live = PasswordStoreChoice::live();
    // Everything is put back before the assertions below, because a failing ASSERT returns at once
    // and would skip it. The path is therefore read after the override is gone, so the store must
    // have settled its folder when it was created.
    AppPaths::setSupportDirectoryOverride(previousOverride);
    if (wasSet)
        qputenv(PasswordStoreChoice::environmentVariable, saved);
    else
        qunsetenv(PasswordStoreChoice::environmentVariable);
    const auto* file = dynamic_cast<FilePasswordStore*>(live.get());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->path(), temp.path() + QStringLiteral("/dev-passwords.json"));
}
