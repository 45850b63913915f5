#pragma once
// The application's active keymap, kept in user defaults under "keymap" as the bytes of a keymap file.
// Every change goes through here and is saved at once; construction writes nothing.

#include "Keymaps/Keymap.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <expected>
#include <optional>

namespace orvek {

class UserDefaults;

class KeymapStore : public QObject {
    Q_OBJECT
public:
    static QString key() { return QStringLiteral("keymap"); }

    // Without a store the keymap lives only in memory. The store must outlive this object.
    explicit KeymapStore(UserDefaults* defaults, QObject* parent = nullptr);
    // The application's store, over the standard user defaults; main thread only.
    static KeymapStore& shared();

    const Keymap& keymap() const { return m_keymap; }
    // Notifies only when the keymap differs; saves nothing (the operations below save).
    void setKeymap(const Keymap& keymap);

    std::optional<KeyChord> chord(KeyCommand command) const { return m_keymap.chord(command); }

    void use(KeymapPreset preset);
    void bind(KeyCommand command, const std::optional<KeyChord>& chord);
    void reset(KeyCommand command);
    void resetAll();

    // On success the imported keymap becomes the active one and is saved; the skipped entries come back.
    std::expected<QStringList, KeymapError> importKeymap(const QByteArray& bytes);
    QByteArray exportKeymap() const { return m_keymap.exported(); }

Q_SIGNALS:
    void keymapChanged();

private:
    void change(const Keymap& keymap);
    void save();

    UserDefaults* m_defaults = nullptr;
    Keymap m_keymap;
};

} // namespace orvek
