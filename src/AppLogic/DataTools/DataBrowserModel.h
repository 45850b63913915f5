#pragma once
// The paged browser of one table, as far as the editor's tabs need it yet: a browser tab holds one
// and closes it when the tab closes. Main thread only.

#include <QObject>

#include <qcoro/qcorotask.h>

namespace orvek {

class GridEditModel;

class DataBrowserModel : public QObject {
    Q_OBJECT
public:
    explicit DataBrowserModel(QObject* parent = nullptr)
        : QObject(parent) {}

    // The grid's edit model; none until a page was loaded from a table with a key.
    GridEditModel* edits() const { return nullptr; }
    bool isClosed() const { return m_closed; }
    // Marks the browser closed (notifying when it was open). Never fails.
    QCoro::Task<> close() {
        if (!m_closed) {
            m_closed = true;
            Q_EMIT isClosedChanged();
        }
        co_return;
    }

Q_SIGNALS:
    void isClosedChanged();

private:
    bool m_closed = false;
};

} // namespace orvek
