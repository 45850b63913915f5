#pragma once
// An editor server test whose tabs' plans are checked for index advice over an explorer of its own,
// as the window composes them: the hub's index advice reads the catalog on the explorer's session,
// which connects with a keyring of its own that the test can lock.

#include "EditorTestSupport.h"

#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Settings/IndexNamingSettings.h"
#include "StudioUI/Hubs/IndexAdviceHub.h"
#include "TextKit/TimeSource.h"

#include <QUuid>

#include <memory>
#include <mutex>
#include <vector>

namespace orvek::testing {

// The explorer's keyring: answers the server's password and records the saved connections it is
// asked for; while refusing, each ask fails as a locked keyring's does, so the explorer can't
// connect that server. Asked on the password thread.
class ExplorerKeyring final : public PasswordStore {
public:
    explicit ExplorerKeyring(QString password)
        : m_password(std::move(password)) {}
    void setRefusing(bool refusing) {
        const std::lock_guard lock(m_mutex);
        m_refusing = refusing;
    }
    std::vector<QUuid> asked() const {
        const std::lock_guard lock(m_mutex);
        return m_asked;
    }
    void clearAsked() {
        const std::lock_guard lock(m_mutex);
        m_asked.clear();
    }

    std::expected<void, StoreError> setPassword(const QString&, const QUuid&) override { return {}; }
    std::expected<std::optional<QString>, StoreError> password(const QUuid& id) override {
        const std::lock_guard lock(m_mutex);
        m_asked.push_back(id);
        if (m_refusing)
            return std::unexpected(StoreError{StoreError::Kind::keychain, u"The keyring is locked."_s});
        return std::optional<QString>(m_password);
    }
    std::expected<void, StoreError> deletePassword(const QUuid&) override { return {}; }

private:
    mutable std::mutex m_mutex;
    const QString m_password;
    bool m_refusing = false;
    std::vector<QUuid> m_asked;
};

class IndexAdviceServerTest : public EditorServerTest {
protected:
    void SetUp() override {
        EditorServerTest::SetUp();
        AppEnvironment env{.time = TimeSource::live()};
        env.connect = FreeTDSConnection::connectFunction();
        env.installID = u"INSTALL"_s;
        keyring = std::make_shared<ExplorerKeyring>(server->options().password);
        env.passwords = keyring;
        env.connectionStore = store;
        explorer =
            std::make_unique<ObjectExplorerModel>(env, std::make_shared<ConnectedServersStore>(dir.path()));
        advice = std::make_unique<IndexAdviceHub>(*model, *explorer, naming);
        remakeHub({.indexAdvice = advice.get()});
    }
    void TearDown() override {
        window.reset(); // the views first: they follow the advice
        advice.reset();
        explorer.reset();
        EditorServerTest::TearDown();
    }

    IndexNamingSettings naming{nullptr};
    std::shared_ptr<ExplorerKeyring> keyring;
    std::unique_ptr<ObjectExplorerModel> explorer;
    std::unique_ptr<IndexAdviceHub> advice;
};

} // namespace orvek::testing
