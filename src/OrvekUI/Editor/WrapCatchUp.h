#pragma once
// Lays out a wrapped view's long lines a few at a time before Scintilla wraps them again.
//
// A new wrap width (the view resized) leaves every line to be wrapped again, and wrap turned on
// leaves every line to be laid out. Scintilla does that while idle, a screenful and a hundred lines
// a step from the first line, each line laid out whole: over lines a few thousand characters long a
// step held the window for a second. While wrap is on, QScintilla keeps every line's layout, and a
// line whose layout is kept wraps again at a new width without being measured. So over such lines
// Scintilla's idle steps wait (ScintillaIdleGate) while the lines are laid out here in text order,
// for a few milliseconds a turn, each coloured first as Scintilla's own step would colour it; then
// the steps go on, only breaking the lines anew. What the view shows is unchanged: a paint wraps
// the lines in view itself.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

class QsciScintillaBase;

namespace orvek {

class ScintillaIdleGate;

class WrapCatchUp : public QObject {
public:
    WrapCatchUp(QsciScintillaBase* view, ScintillaIdleGate* gate);

    // Colours the text up to a byte position, as Scintilla's notice asking for it would; without
    // one the lines are laid out with the colours they have.
    void setStyler(std::function<void(qint64)> styleTo) { m_styleTo = std::move(styleTo); }
    // The lines wrap anew (width or wrap changed): laid out again from the first, when the text has
    // lines long enough for Scintilla's step to hold the window; otherwise the steps go on as they are.
    void restart();
    bool running() const { return m_running; }
    // The first line not laid out yet, while running.
    qint64 nextLine() const { return m_line; }
    // Wrap was turned on or off: every line is laid out anew, and the next paint measured the lines
    // in view whole in one turn (50-80 ms over lines a few thousand characters long). Where they are
    // that long, the view keeps what it shows, its updates held, while they are laid out a few a
    // turn; it then paints from the kept layouts, and the rest go on as after restart().
    void wrapChanged();
    // Whether the view's updates are held while its lines in view are laid out.
    bool holdingView() const { return m_holding; }
    // The view shows at once, whatever of its lines in view is not laid out yet.
    void releaseView();
    // A hidden view's lines wait, as its idle steps do, and go on once it shows.
    void shown();
    // How long one turn lays lines out for, in milliseconds (the line begun is always finished).
    void setTurnMs(int ms) { m_turnMs = ms; }

private:
    void step();
    void finish();
    // Lays out the lines a paint of the view would, for what is left of the turn; true once all are.
    bool layOutView(const QElapsedTimer& turn);
    std::pair<qint64, qint64> linesInView() const;
    void layOut(qint64 line);

    QsciScintillaBase* m_view;
    ScintillaIdleGate* m_gate;
    std::function<void(qint64)> m_styleTo;
    QTimer m_timer;
    qint64 m_line = 0;
    qint64 m_lines = 0;
    int m_turnMs = 5;
    bool m_running = false;
    bool m_holding = false;
    int m_heldTurns = 0;
    qint64 m_viewFrom = 0; // the lines in view being laid out, as last found
    qint64 m_viewTo = 0;
    qint64 m_viewNext = 0;
};

} // namespace orvek
