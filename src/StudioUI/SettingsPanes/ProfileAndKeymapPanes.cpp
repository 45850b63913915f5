#include "StudioUI/SettingsPanes/ProfileAndKeymapPanes.h"

#include "AppLogic/Settings/FormatProfileStore.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "StudioUI/Settings/SettingsFiles.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QHBoxLayout* fileButtons(QWidget* owner, const std::function<void()>& onImport,
                         const std::function<void()>& onExport) {
    auto* row = new QHBoxLayout;
    auto* importButton = new QPushButton(QObject::tr("Import…"), owner);
    importButton->setObjectName(u"importButton"_s);
    auto* exportButton = new QPushButton(QObject::tr("Export…"), owner);
    exportButton->setObjectName(u"exportButton"_s);
    QObject::connect(importButton, &QPushButton::clicked, owner, onImport);
    QObject::connect(exportButton, &QPushButton::clicked, owner, onExport);
    row->addWidget(importButton);
    row->addWidget(exportButton);
    row->addStretch();
    return row;
}

} // namespace

KeyboardSettingsPane::KeyboardSettingsPane(KeymapStore& store, QWidget* parent)
    : QWidget(parent)
    , m_store(store) {
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({tr("Command"), tr("Shortcut")});
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(fileButtons(
        this, [this] { KeymapFiles::importKeymap(m_store, window()); },
        [this] { KeymapFiles::exportKeymap(m_store, window()); }));
    connect(&m_store, &KeymapStore::keymapChanged, this, &KeyboardSettingsPane::reload);
    reload();
}

void KeyboardSettingsPane::reload() {
    m_list->clear();
    for (KeyCommand command : allKeyCommands()) {
        const auto chord = m_store.chord(command);
        new QTreeWidgetItem(m_list, {title(command), chord ? chord->displayText() : QString()});
    }
}

} // namespace orvek
