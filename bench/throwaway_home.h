#pragma once
// A benchmark's own home: HOME and the XDG base folders inside a temporary folder of its own, set
// before the program builds its application. What the window writes through them (its settings,
// its stores, the FreeTDS files of its connections) stays there and goes with the program, and a
// benchmark never reads or changes the user's. Made first in main, before any thread.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <utility>

#include <sys/stat.h>

namespace orvek::bench {

class ThrowawayHome {
public:
    ThrowawayHome() {
        const QString home = m_folder.path() + QStringLiteral("/home");
        const std::pair<const char*, QString> folders[] = {
            {"HOME", home},
            {"XDG_DATA_HOME", home + QStringLiteral("/.local/share")},
            {"XDG_CONFIG_HOME", home + QStringLiteral("/.config")},
            {"XDG_CACHE_HOME", home + QStringLiteral("/.cache")},
            {"XDG_STATE_HOME", home + QStringLiteral("/.local/state")},
        };
        for (const auto& [variable, path] : folders) {
            QDir().mkpath(path);
            ::chmod(QFile::encodeName(path).constData(), 0700); // as a desktop session makes them
            qputenv(variable, QFile::encodeName(path));
        }
    }
    ThrowawayHome(const ThrowawayHome&) = delete;
    ThrowawayHome& operator=(const ThrowawayHome&) = delete;

private:
    QTemporaryDir m_folder;
};

} // namespace orvek::bench
