/*
 * Gives the validation tests a fresh server for each test, connections to it, and scripted answers
 * to the batches it receives. A test adds rules, runs a check over a connection, then compares
 * sent() with wrapped(), the sequence a correct check produces.
 */
#pragma once
// A TDS test server and FreeTDS connections to it for the parse-only checks.

#include "SQLClient/FreeTDSConnection.h"
#include "support/EventLoopWait.h"
#include "support/SentBatches.h"
#include "support/TdsTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>

namespace orvek::testing {

using namespace orvek::test;

class ValidationServerTest : public ::testing::Test {
protected:
    // The server must be running before config() asks for its port. A fatal failure here makes
    // GoogleTest skip the test body.
    void SetUp() override {
        server = std::make_unique<TdsTestServer>();
        ASSERT_TRUE(server->start()) << server->lastError().toStdString();
    }

    ConnectionConfig config(std::optional<int> timeout = std::nullopt) const {
        ConnectionConfig c(QStringLiteral("127.0.0.1"), server->port(), server->options().user,
                           server->options().password, std::nullopt, false, false,
                           QStringLiteral("OrvekTests"));
        c.queryTimeout = timeout;
        return c;
    }

    // Returns null after recording a failure, so callers assert the pointer before using it.
    std::shared_ptr<StreamingSQLConnection> connect(std::optional<int> timeout = std::nullopt) {
        auto opened = QCoro::waitFor(FreeTDSConnection::connect(config(timeout)));
        EXPECT_TRUE(opened.has_value());
        if (!opened) return nullptr;
        return opened->pointer;
    }

    // The pattern may match part of a batch, as "FORM t" does; use ^ and $ to match a complete
    // one.
    void addRule(const QString& regex, std::vector<TdsAction> actions) {
        TdsRule rule;
        rule.pattern = regex;
        rule.regex = true;
        rule.actions = std::move(actions);
        server->addRule(std::move(rule));
    }

    // The line counts from 1 within the batch, and the 15 comes back as the second field of
    // ParseError.
    static TdsMessage syntaxError(int number, int line, const QString& text) {
        return TdsMessage{number, 1, 15, line, text, {}};
    }

    // The batches a session received, without those of the login.
    std::vector<QString> sent(std::size_t session) const {
        // A session index out of range gives an empty list, so the comparison fails instead of
        // reading past the end.
        const auto sessions = server->sessions();
        return session < sessions.size() ? sentBatches(sessions[session]) : std::vector<QString>();
    }

    std::unique_ptr<TdsTestServer> server;
};

// The switches are nested: NOEXEC goes on first and off last, because a SET NOEXEC sent while the
// server is only parsing would not be executed.
inline std::vector<QString> wrapped(std::vector<QString> batches) {
    std::vector<QString> out{QStringLiteral("SET NOEXEC ON"), QStringLiteral("SET PARSEONLY ON")};
    out.insert(out.end(), batches.begin(), batches.end());
    out.push_back(QStringLiteral("SET PARSEONLY OFF"));
    out.push_back(QStringLiteral("SET NOEXEC OFF"));
    return out;
}

} // namespace orvek::testing
