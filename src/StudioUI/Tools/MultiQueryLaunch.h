#pragma once
// The requests that bring up the window running one script on several servers: each "Run on
// Several Databases…" raises the counter, and that window, when it comes, switches to the
// databases the user ticks for every value it has not seen. One per application.

#include <QObject>

namespace orvek {

class MultiQueryLaunch : public QObject {
    Q_OBJECT
public:
    explicit MultiQueryLaunch(QObject* parent = nullptr)
        : QObject(parent) {}

    int databaseRequests() const { return m_databaseRequests; }
    void requestDatabases() {
        ++m_databaseRequests;
        Q_EMIT databaseRequestsChanged();
    }

Q_SIGNALS:
    void databaseRequestsChanged();

private:
    int m_databaseRequests = 0;
};

} // namespace orvek
