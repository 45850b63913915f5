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

FormattingProfilesPane::FormattingProfilesPane(FormatProfileStore& store, QWidget* parent)
    : QWidget(parent)
    , m_store(store) {
    m_list = new QListWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(fileButtons(
        this, [this] { FormatProfileFiles::importProfile(m_store, window()); },
        [this] { FormatProfileFiles::exportProfile(m_store, m_store.selectedID(), window()); }));
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) m_store.select(m_list->item(row)->data(Qt::UserRole).toString());
    });
    connect(&m_store, &FormatProfileStore::customChanged, this, &FormattingProfilesPane::reload);
    connect(&m_store, &FormatProfileStore::selectedIDChanged, this, &FormattingProfilesPane::reload);
    reload();
}

void FormattingProfilesPane::reload() {
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    for (const FormatProfile& profile : m_store.all()) {
        auto* item = new QListWidgetItem(profile.name, m_list);
        item->setData(Qt::UserRole, profile.id);
        if (profile.id == m_store.selectedID()) m_list->setCurrentItem(item);
    }
}

} // namespace orvek
