#include "OrvekUI/Editor/DiagnosticsStrip.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLTheme.h"

#include <QPainter>

#include <optional>
#include <utility>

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
    // A long script has thousands of ticks on a strip a few hundred pixels tall. The colours are
    // opaque and the rectangles the same but for their top, so ticks that touch or overlap are
    // one filled rectangle spanning them all: the same pixels, in far fewer fills.
    const qreal x = 2, w = width() - 4;
    for (const bool errors : {false, true}) {
        const QColor& colour = errors ? colors.red : colors.yellow;
        std::optional<std::pair<double, double>> span; // top and bottom of the fill still to make
        for (const ScrollerTick& t : all) {
            if (t.isError != errors) continue;
            if (span && t.y >= span->first && t.y <= span->second) {
                span->second = qMax(span->second, t.y + 2);
                continue;
            }
            if (span) p.fillRect(QRectF(x, span->first, w, span->second - span->first), colour);
            span = std::pair(t.y, t.y + 2);
        }
        if (span) p.fillRect(QRectF(x, span->first, w, span->second - span->first), colour);
    }
}

} // namespace orvek
