#include "StudioUI/Settings/IndexNamingSection.h"

#include "AppLogic/Settings/IndexNamingSettings.h"
#include "SQLKit/Plans/IndexNaming.h"
#include "StudioUI/Settings/SettingsText.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QString IndexNamingConfig::*const prefixes[4] = {&IndexNamingConfig::nonclustered, &IndexNamingConfig::unique,
                                                 &IndexNamingConfig::clustered,
                                                 &IndexNamingConfig::primaryKey};

} // namespace

IndexNamingSection::IndexNamingSection(IndexNamingSettings& settings, QWidget* parent)
    : QGroupBox(tr("Index naming"), parent)
    , m_settings(settings) {
    auto* form = new QFormLayout(this);
    const QString labels[4] = {tr("Nonclustered"), tr("Unique nonclustered"), tr("Clustered"),
                               tr("Primary key")};
    for (int i = 0; i < 4; ++i) {
        m_fields[i] = new QLineEdit(this);
        form->addRow(labels[i], m_fields[i]);
        connect(m_fields[i], &QLineEdit::textEdited, this, [this, i](const QString& text) {
            IndexNamingConfig config = m_settings.config();
            config.*prefixes[i] = text; // stored exactly as typed
            m_settings.setConfig(config);
        });
    }
    m_preview = SettingsText::preview(this);
    form->addRow(m_preview);

    auto* footer = new QHBoxLayout;
    footer->addWidget(SettingsText::help(tr("Index suggestions in the Plan tab use these prefixes; INCLUDE "
                                            "columns are never part of a name.")),
                      1);
    m_restore = new QPushButton(tr("Restore Defaults"), this);
    m_restore->setAutoDefault(false);
    footer->addWidget(m_restore);
    form->addRow(footer);
    connect(m_restore, &QPushButton::clicked, this, [this] { m_settings.setConfig(IndexNamingConfig{}); });

    connect(&m_settings, &IndexNamingSettings::configChanged, this, &IndexNamingSection::refresh);
    refresh();
}

void IndexNamingSection::refresh() {
    const IndexNamingConfig& config = m_settings.config();
    for (int i = 0; i < 4; ++i)
        if (m_fields[i]->text() != config.*prefixes[i]) m_fields[i]->setText(config.*prefixes[i]);
    m_preview->setText(IndexNaming::preview(config));
    m_restore->setEnabled(!(config == IndexNamingConfig{}));
}

} // namespace orvek
