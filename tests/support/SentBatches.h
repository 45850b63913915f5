#pragma once
// What the tests read back from the TDS test server: the batches a session sent without those the
// client sends at every login, and small result sets to answer with.

#include "support/TdsTestServer.h"

#include <vector>

namespace orvek::test {

// The options batch, @@SPID and SET TEXTSIZE: what every login sends before the code under test.
inline bool isLoginBatch(const TdsRequest& r) {
    return r.text.startsWith(u"SET ANSI_NULLS ON;") || r.text == u"SELECT @@SPID AS spid" ||
           r.text.startsWith(u"set textsize");
}

// The session's batches in order, as received, an attention as "<attention>"; no login batch.
inline std::vector<QString> sentBatches(const TdsSessionRecord& session) {
    std::vector<QString> out;
    for (const TdsRequest& r : session.requests) {
        if (r.kind == TdsRequest::Kind::Attention)
            out.push_back(QStringLiteral("<attention>"));
        else if (!isLoginBatch(r))
            out.push_back(r.text);
    }
    return out;
}

// One int column holding 0, 1, ... count - 1.
inline TdsResultSet intRows(int count, const QString& column = QStringLiteral("n")) {
    TdsResultSet set;
    set.columns = {{column, TdsType::Int}};
    for (int i = 0; i < count; ++i)
        set.rows.push_back({QVariant(qlonglong(i))});
    return set;
}

} // namespace orvek::test
