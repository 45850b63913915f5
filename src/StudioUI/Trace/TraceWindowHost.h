#pragma once
// The window of one live trace request: on first coming on screen it builds the window's one trace
// model from the saved connection (its last setup, a template or a goal) and shows the trace window
// over it; "This connection no longer exists." for good when the connection is gone, and the
// password store's error when it can't give the saved password (nothing is sent to the server
// then); while the keyring is asked, that it waits. It never starts a capture itself. Closing the
// window stops the trace; hiding or minimising it doesn't. Captured events no file holds are asked
// about first (save, let them go, or keep the window). Main thread only.

#include "AppLogic/Environment/TraceWindowRequest.h"
#include "Persistence/TraceSetup.h"
#include "StudioUI/Trace/TraceHostWindow.h"

#include <optional>

class QLabel;

namespace orvek {

class ConnectionsViewModel;

class TraceWindowHost : public TraceHostWindow {
    Q_OBJECT
public:
    static constexpr double throttle = 0.25; // seconds between two reloads of the grid, at least
    static constexpr qint64 defaultGoalThresholdMs = 500;
    static QString missingText() { return QStringLiteral("This connection no longer exists."); }
    static QString passwordFailurePrefix() { return QStringLiteral("Couldn't read the saved password: "); }
    // The notice while the saved password is asked of the keyring (which may wait for its unlock prompt).
    static QString keyringWaitText() { return QStringLiteral("Waiting for the keyring\u2026"); }

    TraceWindowHost(TraceWindowRequest request, ConnectionsViewModel& connections, TraceWindowContext context,
                    QWidget* parent = nullptr);

    const TraceWindowRequest& request() const { return m_request; }
    // model(): none before the first showing, and for good when the connection is gone or its
    // password can't be read.
    // The one line the window shows without a model; empty while it has one.
    QString notice() const;
    QLabel* noticeLabel() const { return m_notice; }

    // The setup the request starts from: the template's over the connection's last setup, then
    // the goal's, which keeps only the noise the user had chosen to see.
    static std::optional<TraceSetup> startingSetup(const TraceWindowRequest& request,
                                                   std::optional<TraceSetup> lastSetup);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildStep();
    void showNotice(const QString& text);
    void saveThenClose();

    TraceWindowRequest m_request;
    ConnectionsViewModel& m_connections;
    QLabel* m_notice = nullptr;
    bool m_settled = false;       // the model was built, is being built, or can't be, for good
    bool m_askingKeyring = false; // the saved password is being read
    quint64 m_keyringWait = 0;    // a password read gives up once this moves on (the window closed)
    bool m_saving = false;        // a save asked for on closing is under way
    bool m_closeAnswered = false; // the user chose to close after saving
};

} // namespace orvek
