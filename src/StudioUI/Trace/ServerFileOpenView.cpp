#include "StudioUI/Trace/ServerFileOpenView.h"

namespace orvek {

ServerFileOpenView::ServerFileOpenView(ServerFileOpenContext context, QWidget* parent)
    : QMainWindow(parent)
    , m_context(std::move(context)) {
    setWindowTitle(windowTitleText());
    resize(defaultSize);
}

ServerFileOpenView::~ServerFileOpenView() = default;

} // namespace orvek
