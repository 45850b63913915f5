#pragma once
// The one home of a window's menu shortcuts. Qt fires neither of two actions of one window that share
// a key sequence, so every chord goes to exactly one item: of the items bound to keymap commands, the
// command the keymap itself picks for the chord (primary bindings first, then the first declared)
// takes the key sequence, and the others sharing that chord show it as text after a tab in their
// title, so the menus still say what the key is. Fixed chords of our own outside the keymap give way
// to any keymap command bound to the same chord. Every item is rebound when the keymap changes.
// Main thread only.

#include "Keymaps/KeyCommand.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

class QAction;
class QWidget;

namespace orvek {

class KeymapStore;

class MenuShortcuts : public QObject {
    Q_OBJECT
public:
    // The window's one instance, made on first use as a child of `window` (its top-level window; for a
    // menu, the window it belongs to), over the application's keymap store; it rebinds every item it
    // holds when the keymap changes.
    static MenuShortcuts& of(QWidget* window, KeymapStore& keys);

    // The item takes the command's chord from the keymap: as its key sequence only when the keymap
    // picks this command for the chord, otherwise as text after a tab in its title.
    void bind(QAction* item, KeyCommand command);
    // A chord of the item's own outside the keymap; it yields to a keymap command bound to the same
    // chord (the item then goes without).
    void bindFixed(QAction* item, QKeySequence keys);

    // Applies the keymap to every item again (bind and bindFixed do it themselves).
    void rebind();

private:
    MenuShortcuts(KeymapStore& keys, QWidget* window);

    struct Entry {
        QPointer<QAction> item;
        std::optional<KeyCommand> command;
        QKeySequence fixed;
        // What rebind appended to the title, so a later rebind can take it off again.
        QString suffix;
    };
    void add(Entry entry);
    static void show(Entry& entry, const QKeySequence& keys, const QString& text);

    QPointer<KeymapStore> m_keys;
    std::vector<Entry> m_entries;
};

} // namespace orvek
