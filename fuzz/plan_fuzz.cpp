// Feeds arbitrary bytes to the showplan reader and walks every plan it accepts. With the low bit of
// the first byte set, the rest is wrapped in a ShowPlanXML root so that most inputs reach the
// element handler instead of stopping at the root check.
#include "SQLKit/Plans/PlanLayout.h"
#include "SQLKit/Plans/PlanSteps.h"
#include "SQLKit/Plans/ShowPlan.h"
#include <QString>
#include <cstddef>
#include <cstdint>

using namespace orvek;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool wrap = data[0] & 1;
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (wrap) text = QStringLiteral("<ShowPlanXML>") + text;
    const bool recognised = ShowPlan::isShowPlanXML(text);
    const auto parsed = ShowPlan::parse(text);
    if (!recognised && parsed) __builtin_trap();
    if (!parsed) {
        if (parsed.error().description().isEmpty()) __builtin_trap();
        return 0;
    }
    for (const PlanStatement& statement : *parsed) {
        if (!statement.nodes) continue;
        const PlanSteps steps(*statement.nodes);
        const PlanDiagram diagram = PlanLayout::layout(*statement.nodes);
        if (diagram.nodes.size() != size_t(steps.count())) __builtin_trap();
        const PlanNode copy = *statement.nodes;
        if (!(copy == *statement.nodes)) __builtin_trap();
    }
    return 0;
}
