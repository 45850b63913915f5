#include "AppLogic/Settings/KeymapStore.h"

#include "AppLogic/Settings/AppDefaults.h"

#include "Persistence/UserDefaults.h"

#include <QThread>

namespace orvek {

KeymapStore::KeymapStore(UserDefaults* defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults) {
    if (!m_defaults) return;
    if (const auto bytes = m_defaults->bytes(key())) {
        // An unreadable stored keymap stays in place until the next change replaces it.
        if (auto imported = Keymap::imported(*bytes)) m_keymap = std::move(imported->keymap);
    }
}

KeymapStore& KeymapStore::shared() {
    static KeymapStore store(&AppDefaults::shared());
    return store;
}

void KeymapStore::setKeymap(const Keymap& keymap) {
    Q_ASSERT(thread() == QThread::currentThread());
    if (keymap == m_keymap) return;
    m_keymap = keymap;
    Q_EMIT keymapChanged();
}

void KeymapStore::change(const Keymap& keymap) {
    setKeymap(keymap);
    save();
}

void KeymapStore::use(KeymapPreset preset) {
    Keymap next = m_keymap;
    next.use(preset);
    change(next);
}

void KeymapStore::bind(KeyCommand command, const std::optional<KeyChord>& chord) {
    Keymap next = m_keymap;
    next.bind(command, chord);
    change(next);
}

void KeymapStore::reset(KeyCommand command) {
    Keymap next = m_keymap;
    next.reset(command);
    change(next);
}

void KeymapStore::resetAll() {
    Keymap next = m_keymap;
    next.resetAll();
    change(next);
}

std::expected<QStringList, KeymapError> KeymapStore::importKeymap(const QByteArray& bytes) {
    auto imported = Keymap::imported(bytes);
    if (!imported) return std::unexpected(imported.error());
    change(imported->keymap);
    return imported->skipped;
}

void KeymapStore::save() {
    if (!m_defaults) return;
    // Writing our own keymap file cannot fail, so the key is never left empty.
    m_defaults->setBytes(key(), m_keymap.exported());
}

} // namespace orvek
