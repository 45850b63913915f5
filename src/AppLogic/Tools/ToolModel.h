#pragma once
// What every tool tab's model shares: the phase of its main load, which the tool header and the
// phase banner draw. Main thread only.

#include "AppLogic/Tools/ToolPhase.h"

#include <QObject>

namespace orvek {

class ToolModel : public QObject {
    Q_OBJECT
public:
    const ToolPhase& phase() const { return m_phase; }

Q_SIGNALS:
    void phaseChanged();

protected:
    explicit ToolModel(QObject* parent = nullptr)
        : QObject(parent) {}
    void setPhase(ToolPhase phase);

private:
    ToolPhase m_phase;
};

} // namespace orvek
