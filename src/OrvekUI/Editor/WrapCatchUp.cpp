#include "OrvekUI/Editor/WrapCatchUp.h"

#include "OrvekUI/Editor/Qsci.h"
#include "OrvekUI/Editor/ScintillaCall.h"
#include "OrvekUI/Editor/ScintillaIdleGate.h"
#include "OrvekUI/Editor/WrapPacing.h"

#include <QElapsedTimer>

#include <cstring>
#include <deque>

namespace orvek {

namespace {

using CatchUpSci = QsciScintillaBase;

// Whether one of Scintilla's idle steps (a screenful of lines and a hundred more) over some run of
// the view's lines would lay out more than a turn's worth of text; in bytes, which for the SQL
// this holds is close to the characters laid out. Read from Scintilla's buffer whole: asking for
// each line's start took longer over a text of many short lines, on every resize of a window.
bool stepsSlowly(QsciScintillaBase* view) {
    const qint64 length = sci(view, CatchUpSci::SCI_GETLENGTH);
    const qint64 step = sci(view, CatchUpSci::SCI_LINESONSCREEN) + 100;
    if (length <= WrapPacing::turnUnits) return false;
    const auto* bytes =
        reinterpret_cast<const char*>(view->SendScintillaPtrResult(CatchUpSci::SCI_GETCHARACTERPOINTER));
    if (!bytes) return false;
    // The starts of the last `step` lines read, and of the line after them.
    std::deque<qint64> starts{0};
    for (qint64 at = 0; at < length;) {
        const void* lf = std::memchr(bytes + at, '\n', size_t(length - at));
        at = lf ? static_cast<const char*>(lf) - bytes + 1 : length;
        starts.push_back(at);
        if (qint64(starts.size()) > step + 1) starts.pop_front();
        if (at - starts.front() > WrapPacing::turnUnits) return true;
    }
    return false;
}

} // namespace

WrapCatchUp::WrapCatchUp(QsciScintillaBase* view, ScintillaIdleGate* gate)
    : QObject(view)
    , m_view(view)
    , m_gate(gate) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &WrapCatchUp::step);
}

void WrapCatchUp::restart() {
    if (sci(m_view, CatchUpSci::SCI_GETWRAPMODE) == CatchUpSci::SC_WRAP_NONE || !stepsSlowly(m_view)) {
        finish();
        return;
    }
    m_line = 0;
    m_lines = sci(m_view, CatchUpSci::SCI_GETLINECOUNT);
    m_running = true;
    m_gate->setPaused(true);
    m_timer.start();
}

void WrapCatchUp::shown() {
    if (m_running) m_timer.start();
}

void WrapCatchUp::step() {
    if (!m_running || !m_view->isVisible()) return;
    if (sci(m_view, CatchUpSci::SCI_GETWRAPMODE) == CatchUpSci::SC_WRAP_NONE) {
        finish();
        return;
    }
    // Lines added or removed: Scintilla dropped the layouts it kept, and begins again.
    if (const qint64 lines = sci(m_view, CatchUpSci::SCI_GETLINECOUNT); lines != m_lines) {
        m_lines = lines;
        m_line = 0;
    }
    QElapsedTimer turn;
    turn.start();
    while (m_line < m_lines) {
        const qint64 end = sci(m_view, CatchUpSci::SCI_GETLINEENDPOSITION, m_line);
        // Coloured now, the line is not coloured (and laid out again) in the step that wraps it.
        if (m_styleTo && sci(m_view, CatchUpSci::SCI_GETENDSTYLED) < end) m_styleTo(end);
        // Finding a point of the line lays all of it out, and Scintilla keeps that layout.
        sci(m_view, CatchUpSci::SCI_POINTXFROMPOSITION, 0, end);
        ++m_line;
        if (turn.elapsed() >= m_turnMs) break;
    }
    if (m_line < m_lines)
        m_timer.start();
    else
        finish();
}

void WrapCatchUp::finish() {
    m_timer.stop();
    if (!m_running) return;
    m_running = false;
    m_gate->setPaused(false);
}

} // namespace orvek
