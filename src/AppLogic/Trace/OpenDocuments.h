#pragma once
// Trace documents waiting for their window: a document is loaded first and parked here under a
// fresh identifier, the window is opened with that identifier and takes the document out when it
// appears. Each parked document is handed out once. Main thread.

#include "ProfilerCore/TraceFile.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <optional>

namespace orvek {

struct ParkedDocument {
    TraceDocument document;
    QString title;
    std::optional<QString> filePath; // none for a document read from the server
};

class OpenDocuments {
public:
    // The process's table, made empty on first use.
    static OpenDocuments& shared();

    // Parks the document under a new random identifier and returns it.
    QUuid add(TraceDocument document, QString title, std::optional<QString> filePath);
    // Removes and returns the entry; none for an unknown or already taken identifier.
    std::optional<ParkedDocument> take(const QUuid& id);

private:
    QHash<QUuid, ParkedDocument> m_pending;
};

} // namespace orvek
