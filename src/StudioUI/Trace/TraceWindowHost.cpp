#include "StudioUI/Trace/TraceWindowHost.h"

#include "AppLogic/Trace/TraceViewModel.h"
#include "StudioUI/Trace/TraceWindow.h"

namespace orvek {

TraceWindowHost::TraceWindowHost(TraceWindowRequest request, ConnectionsViewModel& connections,
                                 TraceWindowContext context, QWidget* parent)
    : QMainWindow(parent)
    , m_request(std::move(request))
    , m_connections(connections)
    , m_context(std::move(context)) {
    setAttribute(Qt::WA_DeleteOnClose);
    resize(defaultSize);
}

TraceWindowHost::~TraceWindowHost() = default;

} // namespace orvek
