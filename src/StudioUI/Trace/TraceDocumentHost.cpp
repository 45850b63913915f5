#include "StudioUI/Trace/TraceDocumentHost.h"

#include "AppLogic/Trace/TraceViewModel.h"
#include "StudioUI/Trace/TraceWindow.h"

namespace orvek {

TraceDocumentHost::TraceDocumentHost(TraceDocumentRequest request, TraceWindowContext context,
                                     QWidget* parent)
    : QMainWindow(parent)
    , m_request(std::move(request))
    , m_context(std::move(context)) {
    setAttribute(Qt::WA_DeleteOnClose);
    resize(defaultSize);
}

TraceDocumentHost::~TraceDocumentHost() = default;

} // namespace orvek
