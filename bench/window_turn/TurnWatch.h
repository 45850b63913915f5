#pragma once
// The window's longest turn of the event loop and the process's peak memory, as the window-turn
// benchmark's cases read them. A zero-interval timer fires once a turn; the longest gap between two
// firings is the longest turn. The peak is the kernel's high-water mark of resident memory, reset
// where a case starts (clear_refs), so a case counts only what it made.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <malloc.h>

namespace orvek::bench {

inline double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

class TurnWatch {
public:
    TurnWatch() {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, msSince(m_since));
            m_since.restart();
        });
    }
    void start() {
        m_longest = 0;
        m_since.start();
        m_timer.start();
    }
    // The turn in progress counts too.
    double stop() {
        m_timer.stop();
        return std::max(m_longest, msSince(m_since));
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longest = 0;
};

inline void settle(int turns) {
    for (int i = 0; i < turns; ++i)
        QApplication::processEvents();
}

// Turns the event loop until `done` holds or `seconds` pass; false when time ran out.
template <typename Done>
bool turnUntil(Done done, int seconds = 600) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > qint64(seconds) * 1000) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class PeakMemory {
public:
    // Resident memory now, and the high-water mark reset to it. What the allocator holds freed goes
    // back first: memory a case freed while it set up (a server's script built here, say) would
    // otherwise stay resident and take in the growth the case measures, hiding it.
    static double resetMB() {
        malloc_trim(0);
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        if (refs.open(QIODevice::WriteOnly)) refs.write("5");
        return statusMB("VmRSS:");
    }
    static double peakMB() { return statusMB("VmHWM:"); }
    static double residentMB() { return statusMB("VmRSS:"); }

private:
    static double statusMB(const char* key) {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) return 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(key))
                return line.mid(int(qstrlen(key))).trimmed().split(' ').front().toDouble() / 1024;
        return 0;
    }
};

} // namespace orvek::bench
