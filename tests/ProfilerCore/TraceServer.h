#pragma once
#include "QStringPrinting.h"
// A TDS test server and a real FreeTDS connection to it, for the profiler's server steps.

#include "SQLClient/FreeTDSConnection.h"
#include "support/TdsTestServer.h"

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>

namespace orvek::testing {

using namespace orvek::test;

class TraceServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.lastError().toStdString(); }

    std::shared_ptr<SQLConnection> connect() {
        const ConnectionConfig config(QStringLiteral("127.0.0.1"), server.port(), server.options().user,
                                      server.options().password, std::nullopt, false, false,
                                      QStringLiteral("OrvekTests"));
        auto result = QCoro::waitFor(FreeTDSConnection::connect(config));
        EXPECT_TRUE(result) << (result ? "" : result.error().description().toStdString());
        return result ? std::shared_ptr<SQLConnection>(result->pointer) : nullptr;
    }

    // The batches the last session sent after the session set-up, in order.
    std::vector<QString> batches() const {
        std::vector<QString> texts;
        const auto sessions = server.sessions();
        if (sessions.empty()) return texts;
        for (const auto& request : sessions.back().requests)
            if (!request.text.startsWith(QStringLiteral("SET "), Qt::CaseInsensitive) &&
                !request.text.contains(QStringLiteral("@@SPID")))
                texts.push_back(request.text);
        return texts;
    }

    static TdsMessage serverError(int number, const QString& text) {
        return TdsMessage{number, 1, 16, 1, text, {}};
    }

    TdsTestServer server;
};

} // namespace orvek::testing
