#pragma once
// The window of one trace document parked in OpenDocuments: on first coming on screen it takes the
// document (so only one window ever gets it) and shows the trace window over a viewing model; a
// request whose document is gone says "This trace is no longer available. Open the file again."
// and closes. Main thread only.

#include "AppLogic/Trace/TraceDocumentRequest.h"
#include "StudioUI/Trace/TraceHostWindow.h"

class QLabel;
class QProgressBar;

namespace orvek {

class TraceDocumentHost : public TraceHostWindow {
    Q_OBJECT
public:
    static QString missingText() {
        return QStringLiteral("This trace is no longer available. Open the file again.");
    }

    TraceDocumentHost(TraceDocumentRequest request, TraceWindowContext context, QWidget* parent = nullptr);

    const TraceDocumentRequest& request() const { return m_request; }
    // No document was parked under the request: the window says so and closes.
    bool isMissing() const { return m_missing; }
    QLabel* missingLabel() const { return m_missingLabel; }
    QProgressBar* progress() const { return m_progress; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void takeStep();

    TraceDocumentRequest m_request;
    QProgressBar* m_progress = nullptr;
    QLabel* m_missingLabel = nullptr;
    bool m_missing = false;
};

} // namespace orvek
