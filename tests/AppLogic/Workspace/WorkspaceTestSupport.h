#pragma once
// What the editor workspace tests share: a run model that never connects, saved connections in a
// throw-away support folder, and a password store whose answers the test sets.

#include "AppLogic/LocalHistory/LocalHistoryQueue.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/EditorWindowServices.h"
#include "AppLogic/Workspace/HistoryStore.h"
#include "Persistence/ConnectionStore.h"
#include "Persistence/PasswordStore.h"
#include "Persistence/UserDefaults.h"
#include "TextKit/ManualTimeSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

namespace orvek::testing {

inline std::unique_ptr<QueryRunModel> idleRunModel() {
    auto never = []() -> QCoro::Task<ConnectResult> {
        co_return std::unexpected(SQLError::driver(QStringLiteral("no")));
    };
    return std::make_unique<QueryRunModel>(
        QueryRunServices{.connect = never,
                         .connectionName = QStringLiteral("srv"),
                         .rowCap = 100,
                         .dmlGuard = [] { return DMLGuard::everyConnection; },
                         .time = ManualTimeSource::make()});
}

struct ScriptedPasswords : PasswordStore {
    std::optional<QString> stored;
    std::optional<StoreError> failure;
    int reads = 0;
    std::expected<void, StoreError> setPassword(const QString& password, const QUuid&) override {
        stored = password;
        return {};
    }
    std::expected<std::optional<QString>, StoreError> password(const QUuid&) override {
        ++reads;
        if (failure) return std::unexpected(*failure);
        return stored;
    }
    std::expected<void, StoreError> deletePassword(const QUuid&) override {
        stored.reset();
        return {};
    }
};

// A support folder with its connections file, defaults and password store.
struct Workspace {
    QTemporaryDir dir;
    std::shared_ptr<ConnectionStore> store =
        std::make_shared<ConnectionStore>(dir.path(), TimeSource::live());
    std::shared_ptr<ScriptedPasswords> passwords = std::make_shared<ScriptedPasswords>();
    std::shared_ptr<UserDefaults> defaults =
        std::make_shared<UserDefaults>(dir.path() + QStringLiteral("/defaults.json"), TimeSource::live());
    std::vector<SavedConnection> saved;
    QDateTime clock = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));

    // The window's local history records in the background into "history-local" of this folder:
    // they land before the folder is removed, or they would make it again.
    ~Workspace() { LocalHistoryQueue::shared().sync(); }

    SavedConnection& add(const QString& name, std::optional<QString> database = std::nullopt,
                         ConnectionColorTag tag = ConnectionColorTag::none,
                         QString host = QStringLiteral("127.0.0.1"), qint64 port = 1433,
                         QString user = QStringLiteral("sa")) {
        saved.push_back(SavedConnection(QUuid::createUuid(), name, std::move(host), port, std::move(user),
                                        std::move(database), false, false, std::nullopt, tag));
        EXPECT_TRUE(store->save(saved).has_value());
        return saved.back();
    }
    void resave() { EXPECT_TRUE(store->save(saved).has_value()); }

    EditorWindowServices services(ConnectFunction connect = {}) {
        EditorWindowServices s{.env = {.time = std::make_shared<WallClockSource>([this] { return clock; })}};
        s.env.connect = std::move(connect);
        s.env.installID = QStringLiteral("INSTALL");
        s.env.passwords = passwords;
        s.env.connectionStore = store;
        s.sessionStore = std::make_shared<EditorSessionStore>(dir.path());
        s.history = std::make_shared<HistoryStore>(dir.path());
        s.defaults = defaults;
        return s;
    }
    std::unique_ptr<EditorWindowModel> window(ConnectFunction connect = {}) {
        return std::make_unique<EditorWindowModel>(services(std::move(connect)));
    }
    QString file(const QString& name) const { return dir.path() + u'/' + name; }
};

// Writes `bytes` to `path`, making its folder first.
inline void writeFileAt(const QString& path, const QByteArray& bytes = {}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The bytes at `path`, or none when it can't be read.
inline QByteArray fileContents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes as another program would, with a modification time of its own, far from the clock's, so
// that every write gives a new stamp however fast the test runs.
inline void writeOutside(const QString& path, const QByteArray& bytes) {
    static qint64 seconds = 1'900'000'000;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ++seconds;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace orvek::testing
