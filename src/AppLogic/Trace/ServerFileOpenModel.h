#pragma once
// The "Open Server Trace File" window: pick a saved connection, list the .xel files of the server's
// error-log folder or type a server-side path, and read the file into a trace document that is
// parked for a new document window. Every listing and every read opens a short connection of its
// own and closes it without waiting when the job ends. Main thread.

#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Trace/TraceDocumentRequest.h"
#include "Persistence/SavedConnection.h"
#include "ProfilerCore/ServerTraceFile.h"

#include <QObject>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <expected>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace orvek {

class ServerFileOpenModel : public QObject {
    Q_OBJECT
public:
    using ReadResult = std::expected<TraceDocument, ServerTraceFileFailure>;
    using ListResult = std::expected<std::optional<std::vector<ServerFileEntry>>, SQLError>;

    static constexpr int listTimeoutSeconds = 30;
    static constexpr int pageSize = 5000;

    // A read takes pages of pageSize up to the maximum-rows setting as it is when the read starts;
    // the listing is of the server's error-log folder.
    ServerFileOpenModel(AppEnvironment env, std::vector<SavedConnection> connections,
                        QObject* parent = nullptr);

    const std::vector<SavedConnection>& connections() const { return m_connections; }
    const std::optional<QUuid>& connectionID() const { return m_connectionID; }
    // Another connection clears the file list and the status.
    void setConnectionID(std::optional<QUuid> id);
    const std::optional<std::vector<ServerFileEntry>>& files() const { return m_files; }
    const QString& path() const { return m_path; }
    void setPath(const QString& path);
    const std::optional<QString>& status() const { return m_status; }
    bool isBusy() const { return m_isBusy; }
    bool isReading() const { return m_isReading; }

    // Takes a listed file's path.
    void choose(const ServerFileEntry& entry);
    // Connects and lists the log folder; the outcome is in files() and status().
    QCoro::Task<> connectAndList();
    // Reads the file at path() and parks the document; its request, or none (status() says why).
    QCoro::Task<std::optional<TraceDocumentRequest>> open();
    // Asks a running open() to stop before its next page.
    void cancel();

    // "Reading… 12,345 events".
    static QString progressText(qint64 events);

Q_SIGNALS:
    void connectionIDChanged();
    void filesChanged();
    void pathChanged();
    void statusChanged();
    void busyChanged();
    void readingChanged();

private:
    QCoro::Task<std::expected<SharedConnection<SQLConnection>, AppError>>
    connect(std::optional<int> queryTimeout);
    void setFiles(std::optional<std::vector<ServerFileEntry>> files);
    void setStatus(std::optional<QString> status);
    void setBusy(bool busy);
    void setReading(bool reading);

    AppEnvironment m_env;
    std::vector<SavedConnection> m_connections;
    std::optional<QUuid> m_connectionID;
    std::optional<std::vector<ServerFileEntry>> m_files;
    QString m_path;
    std::optional<QString> m_status;
    bool m_isBusy = false;
    bool m_isReading = false;
    std::optional<std::stop_source> m_readTask; // while a read runs
    bool m_cancelRequested = false;
};

} // namespace orvek
