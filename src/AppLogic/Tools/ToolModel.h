#pragma once
// What every tool tab's model shares: the phase of its main load, which the tool header and the
// phase banner draw. Main thread only.

#include "AppLogic/Tools/DatabaseEndpoint.h"
#include "AppLogic/Tools/ToolPhase.h"

#include <QObject>

#include <optional>

namespace orvek {

class ToolModel : public QObject {
    Q_OBJECT
public:
    const ToolPhase& phase() const { return m_phase; }
    // The one database the tool works on, when it works on one: a command aimed at the selected
    // tab's database takes it while the tool's tab is in front.
    virtual std::optional<DatabaseEndpoint> workingDatabase() const { return std::nullopt; }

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
