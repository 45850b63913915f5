#pragma once
// The pending cell edits of a tab's result grids, as the grids hand them to the tab. The grids fill
// it; closing a tab only asks whether there are any and applies or drops them all.

#include <QString>

#include <qcoro/qcorotask.h>

namespace orvek {

class PendingEdits {
public:
    virtual ~PendingEdits() = default;
    virtual bool hasPending() const = 0;
    // Applies every pending edit; false when any of them failed (those stay pending).
    virtual QCoro::Task<bool> applyAll() = 0;
    virtual void discardAll() = 0;
    // The non-zero counts of updated, inserted and deleted rows, as the pending-edits question shows them.
    virtual QString summary() const { return {}; }
};

} // namespace orvek
