#pragma once
// An Extended Events stand-in for the TDS test server: event-session statements are recorded and
// reflected in sys.server_event_sessions and sys.dm_xe_sessions, the event file target names a file,
// sys.fn_xe_file_target_read_file reads a scripted list of (file, offset, event XML) rows honouring
// TOP and the file-and-offset position (error 25717 for a position that rolled away), and the
// dropped-event count, SERVERPROPERTY and sys.dm_os_enumerate_filesystem answer from the state.

#include "support/TdsTestServer.h"

#include <QString>
#include <QVariant>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orvek::testing {

struct XEventsState {
    struct Session {
        bool running = false;
        qint64 dropped = 0;
        QString createStatement;
    };
    struct FileRow {
        QString file;
        qint64 offset = 0;
        QVariant xml; // NULL when invalid
    };
    struct FolderFile {
        QVariant path;
        QVariant size;
        QVariant modified;
    };

    std::map<QString, Session> sessions;
    std::vector<FileRow> rows;
    QString logFolder = QStringLiteral("/var/opt/mssql/log");
    bool grantPermissions = true;
    // The next CREATE (or START) answered with this error instead.
    std::optional<test::TdsMessage> createError;
    std::optional<test::TdsMessage> startError;
    // The next reads (or dropped-count queries) answered with these actions, one entry per read.
    std::deque<std::vector<test::TdsAction>> readAnswers;
    std::deque<std::vector<test::TdsAction>> droppedAnswers;
    // The read of this number (counted in `reads`, from 1) waits at `readGate` before it answers.
    std::optional<int> heldRead;
    std::shared_ptr<test::TdsGate> readGate;
    // Every read names these positions as rolled away.
    std::vector<QString> rolledFiles;
    int reads = 0;
    // SERVERPROPERTY and the folder listing.
    QVariant majorVersion = qlonglong(16);
    QVariant errorLog = QStringLiteral("/var/opt/mssql/log/errorlog");
    std::vector<FolderFile> folder;
    std::optional<test::TdsMessage> folderError;
};

class XEventsStandIn {
public:
    // The responder rule; add it to the server before other rules.
    test::TdsRule rule();

    // Changes the state under the lock the responder answers under.
    void with(const std::function<void(XEventsState&)>& change) {
        const std::lock_guard guard(m_shared->lock);
        change(m_shared->state);
    }
    XEventsState snapshot() {
        const std::lock_guard guard(m_shared->lock);
        return m_shared->state;
    }

    static test::TdsMessage serverError(int number, const QString& text) {
        return test::TdsMessage{number, 1, 16, 1, text, {}};
    }

private:
    struct Shared {
        std::mutex lock;
        XEventsState state;
    };
    static std::optional<std::vector<test::TdsAction>> answer(XEventsState& s, const QString& statement);

    // Shared with the rule: a session of the server may still be answering a statement when a test's
    // fixture lets the stand-in go before the server.
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

} // namespace orvek::testing
