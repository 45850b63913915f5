#pragma once
// What a model that must leave running traces alone asks of the process: the names of the live
// traces running now. The process's trace registry answers it. Main thread only.

#include <QSet>
#include <QString>

namespace orvek {

class RunningTraces {
public:
    virtual ~RunningTraces() = default;
    virtual QSet<QString> openSessionNames() const = 0;
};

} // namespace orvek
