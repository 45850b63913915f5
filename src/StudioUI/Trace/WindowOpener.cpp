#include "StudioUI/Trace/WindowOpener.h"

#include "StudioUI/Shell/Modal.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace orvek::WindowOpener {

namespace {

// The process's one opener: windows open from the application delegate, the File menu and the
// editor alike, and requests made while the application is still launching must not be lost.
struct Opener {
    OpenDocument open;
    OpenWindowID openWindowID;
    std::vector<TraceDocumentRequest> queued;
};

Opener& opener() {
    static Opener o;
    return o;
}

} // namespace

void alert(const QString& title, const QString& message, QWidget* parent) {
    ModalAlert a;
    a.text = title;
    a.informativeText = message;
    a.buttons = {u"OK"_s};
    a.style = ModalAlert::Style::warning;
    Modal::run(a, parent);
}

void install(OpenDocument open) {
    Opener& o = opener();
    o.open = open;
    if (o.queued.empty() || !open) return;
    std::vector<TraceDocumentRequest> taken;
    taken.swap(o.queued);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [open = std::move(open), taken = std::move(taken)] {
            for (const TraceDocumentRequest& request : taken)
                open(request);
        },
        Qt::QueuedConnection);
}

void show(const TraceDocumentRequest& request) {
    Opener& o = opener();
    if (o.open)
        o.open(request);
    else
        o.queued.push_back(request);
}

void setOpenWindowID(OpenWindowID open) {
    opener().openWindowID = std::move(open);
}

void openWindowID(const QString& id) {
    if (const OpenWindowID& open = opener().openWindowID) open(id);
}

} // namespace orvek::WindowOpener
