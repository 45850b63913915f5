// The keyring store against a real Secret Service: run-keychain-tests.sh starts a private D-Bus
// session with a throw-away gnome-keyring and sets ORVEK_TEST_KEYRING. Outside it these tests skip,
// so they never touch the keyring of the person running them.
#include "Persistence/KeychainStore.h"

#include "TestFiles.h"

#include <QTemporaryDir>

#include <libsecret/secret.h>

#include <gtest/gtest.h>

using namespace orvek;
using orvek::testing::valueOf;

namespace {

bool insideThrowAwayKeyring() {
    return qEnvironmentVariableIsSet("ORVEK_TEST_KEYRING") &&
           qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
}

#define REQUIRE_KEYRING()                                                                                    \
    if (!insideThrowAwayKeyring())                                                                           \
    GTEST_SKIP() << "needs the private D-Bus session and keyring that run-keychain-tests.sh starts"          \
                 << (qEnvironmentVariableIsSet("ORVEK_TEST_KEYRING_UNAVAILABLE")                             \
                         ? ": " + qEnvironmentVariable("ORVEK_TEST_KEYRING_UNAVAILABLE").toStdString()       \
                         : std::string())

// The service of one test run, so items never meet those of another run.
QString testService() {
    return QStringLiteral("org.orvek.RivaDovero.test-") + QUuid::createUuid().toString(QUuid::Id128);
}

struct Item {
    int count = 0;
    QString label;
};

// The items of the default collection that carry this service and account.
Item findItems(const QString& service, const QUuid& id) {
    GError* error = nullptr;
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    const QByteArray serviceBytes = service.toUtf8();
    const QByteArray account = id.toString(QUuid::WithoutBraces).toUpper().toUtf8();
    g_hash_table_insert(attributes, (gpointer) "service", (gpointer)serviceBytes.constData());
    g_hash_table_insert(attributes, (gpointer) "account", (gpointer)account.constData());
    GList* items =
        secret_service_search_sync(nullptr, nullptr, attributes, SECRET_SEARCH_ALL, nullptr, &error);
    g_hash_table_unref(attributes);
    Item found;
    if (error) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return found;
    }
    for (GList* item = items; item; item = item->next) {
        ++found.count;
        gchar* label = secret_item_get_label(SECRET_ITEM(item->data));
        found.label = QString::fromUtf8(label);
        g_free(label);
    }
    g_list_free_full(items, g_object_unref);
    return found;
}

} // namespace

TEST(KeychainStore, DefaultCollectionIsThereAndUnlocked) {
    REQUIRE_KEYRING();
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    ASSERT_EQ(error, nullptr) << error->message;
    SecretCollection* collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                                    SECRET_COLLECTION_NONE, nullptr, &error);
    ASSERT_EQ(error, nullptr) << error->message;
    ASSERT_NE(collection, nullptr) << "no default collection";
    EXPECT_FALSE(secret_collection_get_locked(collection));
    g_object_unref(collection);
    g_object_unref(service);
}

TEST(KeychainStore, SetReadReplaceDelete) {
    REQUIRE_KEYRING();
    KeychainStore store(testService());
    const QUuid id = QUuid::createUuid();

    EXPECT_EQ(valueOf(store.password(id)), std::optional<QString>());
    EXPECT_TRUE(store.deletePassword(id).has_value());

    ASSERT_TRUE(store.setPassword(QStringLiteral("first p\u00e4ss"), id).has_value());
    Item item = findItems(store.service(), id);
    EXPECT_EQ(item.count, 1);
    EXPECT_EQ(item.label, QStringLiteral("Orvek Riva Dovero connection"));
    EXPECT_EQ(valueOf(store.password(id)), std::optional<QString>(QStringLiteral("first p\u00e4ss")));

    ASSERT_TRUE(store.setPassword(QStringLiteral("second"), id).has_value());
    EXPECT_EQ(findItems(store.service(), id).count, 1);
    EXPECT_EQ(valueOf(store.password(id)), std::optional<QString>(QStringLiteral("second")));

    // Another service or id is another item.
    KeychainStore other(testService());
    EXPECT_EQ(valueOf(other.password(id)), std::optional<QString>());
    EXPECT_EQ(valueOf(store.password(QUuid::createUuid())), std::optional<QString>());

    ASSERT_TRUE(store.deletePassword(id).has_value());
    EXPECT_EQ(valueOf(store.password(id)), std::optional<QString>());
    EXPECT_EQ(findItems(store.service(), id).count, 0);
    EXPECT_TRUE(store.deletePassword(id).has_value());
}

TEST(KeychainStore, InvalidUtf8ReadsWithReplacementCharacter) {
    REQUIRE_KEYRING();
    KeychainStore store(testService());
    const QUuid id = QUuid::createUuid();
    ASSERT_TRUE(store
                    .setSecretBytes(QByteArray("ab\xff"
                                               "c",
                                               4),
                                    id)
                    .has_value());
    EXPECT_EQ(valueOf(store.password(id)), std::optional<QString>(QStringLiteral("ab\uFFFDc")));
    EXPECT_TRUE(store.deletePassword(id).has_value());
}

// With no Secret Service on the bus every call fails with an error the user sees; nothing is
// written anywhere else.
TEST(KeychainStoreWithoutService, FailsVisibly) {
    if (insideThrowAwayKeyring() || !qEnvironmentVariableIsSet("ORVEK_TEST_EMPTY_BUS"))
        GTEST_SKIP() << "needs the private D-Bus session without a keyring that run-keychain-tests.sh starts";
    KeychainStore store(testService());
    const QUuid id = QUuid::createUuid();
    const auto set = store.setPassword(QStringLiteral("secret-value"), id);
    ASSERT_FALSE(set.has_value());
    EXPECT_EQ(set.error().kind, StoreError::Kind::keychain);
    EXPECT_TRUE(
        set.error().text.startsWith(QStringLiteral("The keyring (Secret Service) could not be reached: ")))
        << set.error().text.toStdString();
    EXPECT_FALSE(set.error().text.contains(QStringLiteral("secret-value")));
    EXPECT_FALSE(store.password(id).has_value());
    EXPECT_FALSE(store.deletePassword(id).has_value());
}

// With no session bus at all GLib tries to launch one; whatever the launcher says, the user reads
// that the keyring could not be reached. Runs outside the private sessions, which hold a bus already.
TEST(KeychainStoreWithoutBus, NamesTheKeyringNotTheLauncher) {
    if (qEnvironmentVariableIsSet("ORVEK_TEST_KEYRING") || qEnvironmentVariableIsSet("ORVEK_TEST_EMPTY_BUS"))
        GTEST_SKIP() << "this process is inside a private D-Bus session";
    const QTemporaryDir emptyFolder;
    const char* names[] = {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "XDG_RUNTIME_DIR", "PATH"};
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
    for (const char* name : names)
        saved.emplace_back(name,
                           qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    struct Case {
        const char* display; // null: unset, so GLib can't autolaunch; set: it tries the launcher
    };
    const Case cases[] = {{nullptr}, {":97"}};
    for (const Case& c : cases) {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", emptyFolder.path().toUtf8());
        qputenv("PATH", emptyFolder.path().toUtf8()); // no dbus-launch to start
        if (c.display)
            qputenv("DISPLAY", c.display);
        else
            qunsetenv("DISPLAY");
        KeychainStore store(testService());
        const auto read = store.password(QUuid::createUuid());
        ASSERT_FALSE(read.has_value()) << (c.display ? c.display : "no display");
        EXPECT_EQ(read.error().kind, StoreError::Kind::keychain);
        EXPECT_EQ(read.error().text,
                  KeychainStore::unreachableText() + QStringLiteral("no D-Bus session is running."))
            << read.error().text.toStdString();
    }
    for (const auto& [name, value] : saved)
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
}

TEST(KeychainError, TextFallsBackToCode) {
    EXPECT_EQ(keychainError(-25300, QString()).text, QStringLiteral("Keyring error -25300"));
    EXPECT_EQ(keychainError(2, QStringLiteral("No such secret")).text, QStringLiteral("No such secret"));
}
