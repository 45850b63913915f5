#pragma once
// The analyses as a view test sees them: nothing runs; every script check, folder and server asked
// for is recorded in order.

#include "StudioUI/Hubs/CodeAnalysisService.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <vector>

namespace orvek::testing {

class RecordingAnalyses final : public CodeAnalysisService {
public:
    void analyzeScript() override { ++scriptChecks; }
    void analyzeFolder(const QString& folder) override { folders << folder; }
    void analyzeServer(const QUuid& id) override { analyzed.push_back(id); }

    std::vector<QUuid> analyzed;
    int scriptChecks = 0;
    QStringList folders;
};

} // namespace orvek::testing
