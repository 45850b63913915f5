#pragma once
// The Formatting and Keyboard tabs in their first form: the profiles and the shortcuts listed, with
// their file import and export. Choosing a profile selects it.

#include <QWidget>

class QListWidget;
class QTreeWidget;

namespace orvek {

class FormatProfileStore;
class KeymapStore;

class KeyboardSettingsPane : public QWidget {
    Q_OBJECT
public:
    explicit KeyboardSettingsPane(KeymapStore& store, QWidget* parent = nullptr);
    QTreeWidget* list() const { return m_list; }

private:
    void reload();

    KeymapStore& m_store;
    QTreeWidget* m_list = nullptr;
};

} // namespace orvek
