#pragma once
// A benchmark's own home: HOME and the XDG base folders inside a temporary folder of its own, as a
// test run has, set before the program builds its application. What the window writes through them
// (its settings, its stores, the FreeTDS files of its connections) stays there and goes with the
// program, and a benchmark never reads or changes the user's. Made first in main, before any thread.

#include "TestFolders.h"

#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace orvek::bench {

class ThrowawayHome {
public:
    ThrowawayHome() {
        // Never a home named after an empty path: that is the root's /home.
        if (!m_folder.isValid())
            qFatal("No temporary folder for the benchmark's home: %s", qPrintable(m_folder.errorString()));
        test::TestFolders::useHomeIn(m_folder.path() + QStringLiteral("/home"));
    }
    ThrowawayHome(const ThrowawayHome&) = delete;
    ThrowawayHome& operator=(const ThrowawayHome&) = delete;

private:
    QTemporaryDir m_folder;
};

} // namespace orvek::bench
