#pragma once
// The user's settings: QSettings over a JSON file in the house format, which keeps booleans, integers,
// doubles, texts and bytes apart. JSON has one kind of number, so doubles are written {"$double": 2.5}
// and bytes {"$bytes": base64}; everything else is plain JSON. Every settings key goes through here.
// A change is written to the file soon after, off the main thread (the write waits for the disk to
// have it, which may take a second): the changes of one turn in one write, the writes in order.

#include "Persistence/StoreError.h"
#include "TextKit/TimeSource.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>

class QSettings;

namespace orvek {

class UserDefaults {
public:
    // The settings file of the application: "defaults.json" in the support directory when one was
    // chosen (AppPaths::chosenSupportDirectory), else "Orvek Riva Dovero/defaults.json" in the
    // user's configuration folder; in test processes "defaults.json" in their own folder, so tests
    // never touch the user's settings. A chosen folder without settings yet starts from a copy of
    // those in the configuration folder, so moving the folder keeps what the user had set.
    static QString standardPath();
    // The process's settings, opened before any window and its time source: a file set aside is
    // named on the live clock.
    static UserDefaults standard() { return UserDefaults(standardPath(), TimeSource::live()); }

    // A file that isn't a JSON object is set aside under a name carrying the time `time` reads (see
    // problem()), so the settings start afresh instead of staying unreadable and unsaved for good.
    UserDefaults(const QString& filePath, RequiredTimeSource time);
    UserDefaults(UserDefaults&&) noexcept;
    UserDefaults& operator=(UserDefaults&&) noexcept;
    ~UserDefaults(); // writes pending changes, and waits for the writes under way

    // Each reads absent when the key is missing or holds another type.
    std::optional<QString> text(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<qint64> integer(const QString& key) const;
    std::optional<double> number(const QString& key) const;
    std::optional<QByteArray> bytes(const QString& key) const;
    QVariant value(const QString& key) const;
    bool contains(const QString& key) const;

    void setText(const QString& key, const QString& value);
    void setBoolean(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    void setNumber(const QString& key, double value);
    void setBytes(const QString& key, const QByteArray& value);
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // Writes pending changes now, after the writes under way; false when the file could not be
    // written or read.
    bool sync();

    // What went wrong with the file on opening, for the user to be told.
    const std::optional<StoreError>& problem() const { return m_problem; }
    // The problem once, for the one who tells the user: later calls give none.
    std::optional<StoreError> takeProblem() { return std::exchange(m_problem, std::nullopt); }

private:
    struct Writer;
    // After a change: the write of this turn's changes, asked once.
    void changed();

    std::optional<StoreError> m_problem;
    std::unique_ptr<QSettings> m_settings;
    std::shared_ptr<Writer> m_writer;
};

} // namespace orvek
