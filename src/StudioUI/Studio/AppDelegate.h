#pragma once
// The application's own decisions: the launch steps, the links and files handed to it (by the
// command line or by a later start of the program), and the road out. Quit, closing the last window
// and the desktop session ending all take `requestQuit`, which asks the quit flow and ends the
// process only on its yes. Main thread only.

#include "StudioUI/Studio/QuitFlow.h"

#include <QObject>
#include <QStringList>

#include <functional>

class QSessionManager;

namespace orvek {

class StudioScenes;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    // `terminate` ends the process; none: the application's event loop quits.
    AppDelegate(StudioScenes& scenes, QuitFlow& quit, std::function<void()> terminate = {},
                QObject* parent = nullptr);

    // Ends the process, as the quit does once its questions say yes.
    void terminate();

    // Makes the table-alias settings current and opens the editor window.
    void finishLaunching();

    // Each argument in order, through the window opener: an orvek:// link (any letter case) opens
    // its text in a new query tab or brings the editor forward; a trace document opens in its own
    // window; anything else is a file for the editor (a plan file as a plan tab). A link that
    // doesn't parse is ignored; a file that fails says so and the rest go on.
    void open(const QStringList& arguments);

    // One pass of the quit questions: now ends the process, cancel keeps it, later waits for the
    // work it started.
    TerminateReply requestQuit();
    // The desktop session is ending: a cancel asks the session manager to cancel the logout.
    void commitData(QSessionManager& manager);

private:
    StudioScenes& m_scenes;
    QuitFlow& m_quit;
    std::function<void()> m_terminate;
};

} // namespace orvek
