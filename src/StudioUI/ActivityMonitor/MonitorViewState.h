#pragma once
// What the activity monitor window's sections share: the view state that lives as long as the
// window (never stored), and the window's actions that more than one section offers. The window
// creates one and hands it to every section; a section writes a field, then calls `touch()` so
// the frame recounts and the alert shows.

#include "AppLogic/ActivityMonitor/MonitorQueries.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace orvek {

// One key of a table's sort order: a row property's name (as the row type spells it, e.g.
// "sessionID") and its direction. The first key sorts; later keys break ties.
struct MonitorSortKey {
    QString field;
    bool ascending = true;
    bool operator==(const MonitorSortKey&) const = default;
};
using MonitorSortOrder = QList<MonitorSortKey>;

// The window's actions, filled by the window; sections only call them. Each reports a failure
// through the state's `message`.
struct MonitorViewActions {
    // Asks through the kill guard (twice on production), ends the session, refreshes.
    std::function<void(int sessionID)> kill;
    // Reads the cached plan by its handle and opens it in a plan tab of the editor window.
    std::function<void(const QString& planHandle, const QString& title)> showPlan;
    // Plan plus a one-statement report, both as tabs of the editor window.
    std::function<void(const ExpensiveQuery& query)> analyze;
    // A new query tab on the monitored server, holding the text unrun.
    std::function<void(const std::optional<QString>& database, const QString& text)> openInQueryTab;
};

class MonitorViewState : public QObject {
    Q_OBJECT
public:
    explicit MonitorViewState(QUuid serverID, QObject* parent = nullptr)
        : QObject(parent)
        , serverID(serverID) {}

    const QUuid serverID;

    bool showSystem = false;
    QString processFilter;
    MonitorSortOrder processSort{{QStringLiteral("sessionID"), true}};
    std::optional<int> selectedProcess;
    bool showChains = true;
    // How many sessions the Processes section lists now (after its filter and the system switch);
    // the section keeps it, the frame shows it.
    int visibleProcessCount = 0;

    MonitorSortOrder waitSort{{QStringLiteral("waitMs"), false}};
    MonitorSortOrder fileSort{{QStringLiteral("database"), true}};
    QString fileFilter;

    QString expensiveFilter;
    std::optional<QString> selectedExpensive;
    std::optional<int> selectedActive;
    MonitorSortOrder activeSort{{QStringLiteral("elapsedMs"), false}};

    QSet<QString> expanded{QStringLiteral("processes"), QStringLiteral("waits"), QStringLiteral("files"),
                           QStringLiteral("expensive"), QStringLiteral("active")};

    // The window alert's text; setting it while the alert is up replaces the text.
    std::optional<QString> message;
    void report(const QString& text) {
        message = text;
        touch();
    }

    MonitorViewActions actions;

    void touch() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();
};

} // namespace orvek
