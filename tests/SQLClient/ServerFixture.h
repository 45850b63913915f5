#pragma once
#include "QStringPrinting.h"
// A TDS test server with the answers every session needs (session options, @@SPID), and helpers to
// connect and run through the real client.

#include "SQLClient/FreeTDSConnection.h"
#include "support/SentBatches.h"
#include "support/TdsTestServer.h"

#include <QElapsedTimer>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace orvek::testing {

using namespace orvek::test;

class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override { startServer({}); }

    void startServer(TdsServerOptions options) {
        server = std::make_unique<TdsTestServer>(std::move(options));
        addSessionRules(*server);
        ASSERT_TRUE(server->start()) << server->lastError().toStdString();
    }

    // Every session runs the options batch and reads its id; ids count up from 51.
    void addSessionRules(TdsTestServer& s) {
        s.addRule({QStringLiteral("^SET ANSI_NULLS ON;"), true, {}});
        for (int spid = 51; spid < 80; ++spid) {
            TdsResultSet set;
            set.columns = {{QStringLiteral("spid"), TdsType::SmallInt}};
            set.rows = {{QVariant(qlonglong(spid))}};
            s.addRule({QStringLiteral("SELECT @@SPID AS spid"), false, {set}, 1});
        }
    }

    ConnectionConfig config() const {
        return ConnectionConfig(QStringLiteral("127.0.0.1"), server->port(), server->options().user,
                                server->options().password, std::nullopt, false, false,
                                QStringLiteral("OrvekTests"));
    }

    static FreeTDSConnection::ConnectResult connectWith(const ConnectionConfig& c) {
        return QCoro::waitFor(FreeTDSConnection::connect(c));
    }

    std::shared_ptr<FreeTDSConnection> connect(std::optional<int> timeout = std::nullopt) {
        ConnectionConfig c = config();
        c.queryTimeout = timeout;
        auto result = connectWith(c);
        EXPECT_TRUE(result) << (result ? "" : result.error().description().toStdString());
        return result ? result->pointer : nullptr;
    }

    void addRule(const QString& text, std::vector<TdsAction> actions) {
        server->addRule({text, false, std::move(actions)});
    }

    std::unique_ptr<TdsTestServer> server;
};

// Collects stream events; onEvent runs on the connection's thread.
struct EventLog {
    std::mutex lock;
    std::vector<StreamEvent> events;
    StreamEventHandler handler() {
        return [this](StreamEvent&& e) { // kept as handed over: each row block moved in
            std::lock_guard g(lock);
            events.push_back(std::move(e));
        };
    }
    template <typename T>
    std::vector<T> all() {
        std::lock_guard g(lock);
        std::vector<T> out;
        for (const auto& e : events)
            if (auto p = std::get_if<T>(&e)) out.push_back(*p);
        return out;
    }
    std::size_t rowCount() {
        std::size_t n = 0;
        for (const auto& r : all<StreamEvents::Rows>())
            n += r.rows.size();
        return n;
    }
};

inline QString errorText(const RowsResult& r) {
    return r ? QString() : r.error().description();
}

// Waits (a short real time at most) until the newest session has received a request with this text,
// or an attention when `text` is empty.
inline bool newestSessionReceived(const TdsTestServer& server, const QString& text) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        const auto sessions = server.sessions();
        if (!sessions.empty())
            for (const auto& request : sessions.back().requests)
                if (text.isEmpty() ? request.kind == TdsRequest::Kind::Attention : request.text == text)
                    return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

inline int attentionsReceived(const TdsTestServer& server) {
    int count = 0;
    for (const auto& session : server.sessions())
        for (const auto& request : session.requests)
            count += request.kind == TdsRequest::Kind::Attention;
    return count;
}

} // namespace orvek::testing
