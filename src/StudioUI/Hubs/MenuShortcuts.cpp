#include "StudioUI/Hubs/MenuShortcuts.h"

#include "AppLogic/Settings/KeymapStore.h"

#include <QAction>
#include <QMenu>
#include <QSet>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

MenuShortcuts::MenuShortcuts(KeymapStore& keys, QWidget* window)
    : QObject(window)
    , m_keys(&keys) {
    connect(&keys, &KeymapStore::keymapChanged, this, &MenuShortcuts::rebind);
}

MenuShortcuts& MenuShortcuts::of(QWidget* window, KeymapStore& keys) {
    Q_ASSERT(window);
    // A menu is a window of its own: its items' shortcuts act in the window whose bar holds it.
    while (qobject_cast<QMenu*>(window) && window->parentWidget())
        window = window->parentWidget();
    QWidget* top = window->window();
    if (auto* existing = top->findChild<MenuShortcuts*>(QString(), Qt::FindDirectChildrenOnly)) {
        Q_ASSERT(existing->m_keys == &keys); // one keymap per application
        return *existing;
    }
    return *new MenuShortcuts(keys, top);
}

void MenuShortcuts::bind(QAction* item, KeyCommand command) {
    add(Entry{item, command, {}, {}});
}

void MenuShortcuts::bindFixed(QAction* item, QKeySequence keys) {
    add(Entry{item, std::nullopt, std::move(keys), {}});
}

void MenuShortcuts::add(Entry entry) {
    if (!entry.item) return;
    // Binding an item again replaces what it was bound to.
    for (Entry& e : m_entries) {
        if (e.item != entry.item) continue;
        entry.suffix = e.suffix;
        e = std::move(entry);
        rebind();
        return;
    }
    // The window's shortcuts, not the whole application's, whatever the item was made with.
    entry.item->setShortcutContext(Qt::WindowShortcut);
    m_entries.push_back(std::move(entry));
    rebind();
}

void MenuShortcuts::show(Entry& entry, const QKeySequence& keys, const QString& text) {
    QAction* item = entry.item;
    QString title = item->text();
    // A title changed by its owner since the last pass carries no suffix of ours any more.
    if (!entry.suffix.isEmpty() && title.endsWith(entry.suffix)) title.chop(entry.suffix.size());
    entry.suffix = text.isEmpty() ? QString() : u"\t"_s + text;
    const QString shown = title + entry.suffix;
    if (item->text() != shown) item->setText(shown);
    if (item->shortcut() != keys) item->setShortcut(keys);
}

void MenuShortcuts::rebind() {
    std::erase_if(m_entries, [](const Entry& e) { return e.item.isNull(); });
    if (!m_keys) return;
    const Keymap& keymap = m_keys->keymap();
    QSet<QKeySequence> taken;
    // The keymap's items first: a fixed chord never takes a key a command holds.
    for (Entry& e : m_entries) {
        if (!e.command) continue;
        const std::optional<KeyChord> chord = keymap.chord(*e.command);
        if (!chord) {
            show(e, {}, {});
            continue;
        }
        const std::optional<QKeyCombination> combination = chord->qtKeyCombination();
        const QKeySequence keys = combination ? QKeySequence(*combination) : QKeySequence();
        const bool picked = keymap.command(*chord, std::nullopt) == *e.command;
        if (picked && !keys.isEmpty() && !taken.contains(keys)) {
            taken.insert(keys);
            show(e, keys, {});
        } else {
            show(e, {}, chord->displayText());
        }
    }
    for (Entry& e : m_entries) {
        if (e.command) continue;
        const std::optional<KeyChord> chord = e.fixed.isEmpty() ? std::nullopt : KeyChord::fromQt(e.fixed[0]);
        const bool claimed = chord && keymap.command(*chord, std::nullopt).has_value();
        if (e.fixed.isEmpty() || claimed || taken.contains(e.fixed)) {
            show(e, {}, {});
            continue;
        }
        taken.insert(e.fixed);
        show(e, e.fixed, {});
    }
}

} // namespace orvek
