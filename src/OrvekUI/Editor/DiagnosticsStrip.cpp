#include "OrvekUI/Editor/DiagnosticsStrip.h"
#include "OrvekUI/Editor/EditorProblems.h"
#include "OrvekUI/Editor/SQLTheme.h"

#include <QPainter>

#include <optional>

namespace orvek {

DiagnosticsStrip::DiagnosticsStrip(EditorProblems* problems, QWidget* parent)
    : QWidget(parent)
    , m_problems(problems) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

std::vector<ScrollerTick> DiagnosticsStrip::ticks(int height) const {
    std::vector<ScrollerTick> result;
    if (!m_problems || !m_problems->applies()) return result;
    qsizetype lines = m_problems->lineCount();
    if (lines < 2) lines = 1;
    const std::vector<qsizetype>& numbers = m_problems->lineNumbers();
    const auto& all = m_problems->all();
    for (size_t i = 0; i < numbers.size(); ++i) {
        const SQLDiagnostic& d = all[i];
        const qsizetype line = numbers[i];
        if (d.severity == SQLDiagnostic::Severity::info) continue;
        const double y = qMin(double(height) * double(line) / double(lines), double(height - 2));
        result.push_back({y, d.severity == SQLDiagnostic::Severity::error});
    }
    return result;
}

std::vector<DiagnosticsStrip::Span> DiagnosticsStrip::spans(const std::vector<ScrollerTick>& ticks) {
    // A long script has thousands of ticks on a strip a few hundred pixels tall. The colours are
    // opaque and the rectangles the same but for their top, so ticks that touch or overlap are
    // one filled rectangle spanning them all: the same pixels, in far fewer fills.
    std::vector<Span> result;
    for (const bool errors : {false, true}) {
        std::optional<Span> span; // the fill still to make
        for (const ScrollerTick& t : ticks) {
            if (t.isError != errors) continue;
            if (span && t.y >= span->top && t.y <= span->bottom) {
                span->bottom = qMax(span->bottom, t.y + 2);
                continue;
            }
            if (span) result.push_back(*span);
            span = Span{t.y, t.y + 2, errors};
        }
        if (span) result.push_back(*span);
    }
    return result;
}

const std::vector<DiagnosticsStrip::Span>& DiagnosticsStrip::currentSpans() {
    if (!m_problems || !m_problems->applies()) {
        m_spansKey.reset();
        m_spans.clear();
        return m_spans;
    }
    // The revision is read first: it takes in an edit still pending, which may move the problems.
    const quint64 revision = m_problems->revision();
    const SpansKey key{revision, m_problems->lineCount(), height()};
    if (m_spansKey != key) {
        m_spans = spans(ticks(key.height));
        m_spansKey = key;
    }
    return m_spans;
}

void DiagnosticsStrip::paintEvent(QPaintEvent*) {
    const std::vector<Span>& all = currentSpans();
    if (all.empty()) return;
    const EditorColors colors = SQLTheme::colors(palette());
    QPainter p(this);
    const qreal x = 2, w = width() - 4;
    for (const Span& span : all)
        p.fillRect(QRectF(x, span.top, w, span.bottom - span.top), span.isError ? colors.red : colors.yellow);
}

} // namespace orvek
