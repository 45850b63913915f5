#pragma once
// The Formatting and Keyboard tabs in their first form: the profiles and the shortcuts listed, with
// their file import and export. Choosing a profile selects it.

#include <QWidget>

class QListWidget;
class QTreeWidget;

namespace orvek {

class FormatProfileStore;
class KeymapStore;

class FormattingProfilesPane : public QWidget {
    Q_OBJECT
public:
    explicit FormattingProfilesPane(FormatProfileStore& store, QWidget* parent = nullptr);
    QListWidget* list() const { return m_list; }

private:
    void reload();

    FormatProfileStore& m_store;
    QListWidget* m_list = nullptr;
};

} // namespace orvek
