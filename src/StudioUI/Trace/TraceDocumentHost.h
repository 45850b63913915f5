#pragma once
// The window of one trace document parked in OpenDocuments: on first coming on screen it takes the
// document (so only one window ever gets it) and shows the trace window over a viewing model; a
// request whose document is gone says "This trace is no longer available. Open the file again."
// and closes. Main thread only.

#include "AppLogic/Trace/TraceDocumentRequest.h"
#include "StudioUI/Trace/TraceWindowContext.h"

#include <QMainWindow>
#include <QSize>

#include <memory>

class QLabel;
class QProgressBar;
class QStackedWidget;

namespace orvek {

class TraceViewModel;
class TraceWindow;

class TraceDocumentHost : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize defaultSize{1200, 760};
    static QString missingText() {
        return QStringLiteral("This trace is no longer available. Open the file again.");
    }

    TraceDocumentHost(TraceDocumentRequest request, TraceWindowContext context, QWidget* parent = nullptr);
    ~TraceDocumentHost() override;

    const TraceDocumentRequest& request() const { return m_request; }
    TraceViewModel* model() const { return m_model.get(); }
    TraceWindow* traceWindow() const { return m_window; }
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
    TraceWindowContext m_context;
    QStackedWidget* m_stack = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_missingLabel = nullptr;
    std::shared_ptr<TraceViewModel> m_model; // shared: a stop under way outlives the window
    TraceWindow* m_window = nullptr;
    bool m_missing = false;
    bool m_stopped = false;
};

} // namespace orvek
