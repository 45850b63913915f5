#include "OrvekUI/Editor/DiagnosticsStrip.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLTheme.h"

#include <QPainter>

namespace orvek {

DiagnosticsStrip::DiagnosticsStrip(SQLEditorController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

std::vector<ScrollerTick> DiagnosticsStrip::ticks(int height) const {
    std::vector<ScrollerTick> result;
    if (!m_controller || !m_controller->runsSQL()) return result;
    qsizetype lines = m_controller->document()->lexCache().lineCount();
    if (lines < 2) lines = 1;
    const std::vector<qsizetype>& numbers = m_controller->diagnosticLineNumbers();
    const auto& all = m_controller->diagnostics();
    for (size_t i = 0; i < numbers.size(); ++i) {
        const SQLDiagnostic& d = all[i];
        const qsizetype line = numbers[i];
        if (d.severity == SQLDiagnostic::Severity::info) continue;
        const double y = qMin(double(height) * double(line) / double(lines), double(height - 2));
        result.push_back({y, d.severity == SQLDiagnostic::Severity::error});
    }
    return result;
}

void DiagnosticsStrip::paintEvent(QPaintEvent*) {
    const auto all = ticks(height());
    if (all.empty()) return;
    const EditorColors colors = SQLTheme::colors(palette());
    QPainter p(this);
    for (const bool errors : {false, true}) {
        for (const ScrollerTick& t : all) {
            if (t.isError != errors) continue;
            p.fillRect(QRectF(2, t.y, width() - 4, 2), errors ? colors.red : colors.yellow);
        }
    }
}

} // namespace orvek
