#include "OrvekUI/Editor/WrapCatchUp.h"

#include "OrvekUI/Editor/Qsci.h"
#include "OrvekUI/Editor/ScintillaCall.h"
#include "OrvekUI/Editor/ScintillaIdleGate.h"
#include "OrvekUI/Editor/WrapPacing.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstring>
#include <deque>
#include <utility>

namespace orvek {

namespace {

using CatchUpSci = QsciScintillaBase;

// Scintilla wraps this many lines above the first in view with those in view.
constexpr qint64 viewAbove = 5;
// Turns the view may be held for while its lines in view are laid out.
constexpr int maxHeldTurns = 40;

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

void WrapCatchUp::wrapChanged() {
    if (m_view->isVisible()) {
        const auto [from, to] = linesInView();
        const qint64 bytes = to > from ? sci(m_view, CatchUpSci::SCI_GETLINEENDPOSITION, to - 1) -
                                             sci(m_view, CatchUpSci::SCI_POSITIONFROMLINE, from)
                                       : 0;
        // A later change while held starts over from the lines then in view.
        if (m_holding || (bytes > WrapPacing::turnUnits && m_view->updatesEnabled())) {
            if (!m_holding) m_view->setUpdatesEnabled(false);
            m_holding = true;
            m_heldTurns = 0;
            m_viewNext = m_viewFrom = m_viewTo = 0;
            m_timer.start();
        }
    }
    restart();
}

void WrapCatchUp::shown() {
    if (m_running) m_timer.start();
}

void WrapCatchUp::layOut(qint64 line) {
    const qint64 end = sci(m_view, CatchUpSci::SCI_GETLINEENDPOSITION, line);
    // Coloured now, the line is not coloured (and laid out again) in the step or paint that wraps it.
    if (m_styleTo && sci(m_view, CatchUpSci::SCI_GETENDSTYLED) < end) m_styleTo(end);
    // Finding a point of the line lays all of it out, and Scintilla keeps that layout.
    sci(m_view, CatchUpSci::SCI_POINTXFROMPOSITION, 0, end);
}

std::pair<qint64, qint64> WrapCatchUp::linesInView() const {
    // The lines a paint lays out: wrapped, those in view and a few above them (Scintilla wraps those
    // too); unwrapped, those in view, as many as the page's kept layouts hold. Until the paint, the
    // first line in view is the one it was before wrap changed.
    const bool wraps = sci(m_view, CatchUpSci::SCI_GETWRAPMODE) != CatchUpSci::SC_WRAP_NONE;
    const qint64 lines = sci(m_view, CatchUpSci::SCI_GETLINECOUNT);
    const qint64 top =
        sci(m_view, CatchUpSci::SCI_DOCLINEFROMVISIBLE, sci(m_view, CatchUpSci::SCI_GETFIRSTVISIBLELINE));
    const qint64 onScreen = sci(m_view, CatchUpSci::SCI_LINESONSCREEN);
    if (wraps) return {std::max<qint64>(top - viewAbove, 0), std::min(lines, top + onScreen + 2)};
    // Unwrapped, the last line comes up to the bottom of the view: the view's top moves up to it.
    const qint64 from = std::max<qint64>(std::min(top, lines - onScreen), 0);
    return {from, std::min(lines, from + onScreen)};
}

bool WrapCatchUp::layOutView(const QElapsedTimer& turn) {
    const auto [from, to] = linesInView();
    if (from != m_viewFrom || to != m_viewTo) {
        m_viewFrom = from;
        m_viewTo = to;
        m_viewNext = from;
    }
    while (m_viewNext < m_viewTo) {
        layOut(m_viewNext++);
        if (turn.elapsed() >= m_turnMs) break;
    }
    return m_viewNext >= m_viewTo;
}

void WrapCatchUp::releaseView() {
    if (!std::exchange(m_holding, false)) return;
    m_view->setUpdatesEnabled(true); // and repaints it
}

void WrapCatchUp::step() {
    if (!m_view->isVisible()) {
        // A hidden view paints nothing meanwhile; it lays its lines out when it shows.
        releaseView();
        return;
    }
    // An algorithm deadline, not a time anyone sees: the share of one turn the layout may take.
    QElapsedTimer turn;
    turn.start();
    if (m_holding) {
        // However the view keeps changing under it, it shows again within a bounded number of turns.
        if (!layOutView(turn) && ++m_heldTurns < maxHeldTurns) {
            m_timer.start();
            return;
        }
        releaseView();
        if (m_running && turn.elapsed() >= m_turnMs) {
            m_timer.start();
            return;
        }
    }
    if (!m_running) return;
    if (sci(m_view, CatchUpSci::SCI_GETWRAPMODE) == CatchUpSci::SC_WRAP_NONE) {
        finish();
        return;
    }
    // Lines added or removed: Scintilla dropped the layouts it kept, and begins again.
    if (const qint64 lines = sci(m_view, CatchUpSci::SCI_GETLINECOUNT); lines != m_lines) {
        m_lines = lines;
        m_line = 0;
    }
    while (m_line < m_lines) {
        layOut(m_line++);
        if (turn.elapsed() >= m_turnMs) break;
    }
    if (m_line < m_lines)
        m_timer.start();
    else
        finish();
}

void WrapCatchUp::finish() {
    if (!m_holding) m_timer.stop();
    if (!m_running) return;
    m_running = false;
    m_gate->setPaused(false);
}

} // namespace orvek
