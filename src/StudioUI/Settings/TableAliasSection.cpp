#include "StudioUI/Settings/TableAliasSection.h"

#include "AppLogic/Settings/AliasSettings.h"
#include "StudioUI/Settings/SettingsText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QString trimmedSpacesAndTabs(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QStringList TableAliasSection::parsePrefixes(const QString& text) {
    QStringList out;
    for (const QString& piece : text.split(u','))
        if (QString trimmed = trimmedSpacesAndTabs(piece); !trimmed.isEmpty()) out << trimmed;
    return out;
}

TableAliasSection::TableAliasSection(AliasSettings& settings, QWidget* parent)
    : QGroupBox(tr("Table aliases"), parent)
    , m_settings(settings) {
    auto* form = new QFormLayout(this);

    m_style = new QComboBox(this);
    m_style->addItem(tr("First letters (Categories → cat)"), int(AliasConfig::SingleWord::firstLetters));
    m_style->addItem(tr("Consonants (Products → prd)"), int(AliasConfig::SingleWord::consonants));
    m_style->addItem(tr("One letter (Categories → c)"), int(AliasConfig::SingleWord::initial));
    form->addRow(tr("One-word tables"), m_style);
    connect(m_style, &QComboBox::activated, this, [this](int index) {
        const auto style = AliasConfig::SingleWord(m_style->itemData(index).toInt());
        m_settings.modifyConfig([style](AliasConfig& config) { config.singleWord = style; });
    });

    m_letters = new QSpinBox(this);
    m_letters->setRange(2, 5);
    m_letters->setPrefix(tr("Letters: "));
    form->addRow(m_letters);
    connect(m_letters, &QSpinBox::valueChanged, this, [this](int letters) {
        m_settings.modifyConfig([letters](AliasConfig& config) { config.letters = letters; });
    });

    m_onCompletion = new QCheckBox(tr("Add an alias when completing a table after FROM or JOIN"), this);
    form->addRow(m_onCompletion);
    connect(m_onCompletion, &QCheckBox::toggled, this, [this](bool on) {
        m_settings.modifyConfig([on](AliasConfig& config) { config.aliasOnCompletion = on; });
    });

    m_prefixes = new QLineEdit(this);
    form->addRow(tr("Ignored name prefixes"), m_prefixes);
    // Each keystroke stores the parse of the text; the text itself is normalised once editing ends,
    // so a comma just typed stays.
    connect(m_prefixes, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QStringList parsed = parsePrefixes(text);
        m_settings.modifyConfig([&parsed](AliasConfig& config) { config.ignoredPrefixes = parsed; });
    });
    connect(m_prefixes, &QLineEdit::editingFinished, this,
            [this] { m_prefixes->setText(m_settings.config().ignoredPrefixes.join(u", "_s)); });

    m_preview = SettingsText::preview(this);
    form->addRow(m_preview);

    auto* rowsHost = new QWidget(this);
    m_rows = new QVBoxLayout(rowsHost);
    m_rows->setContentsMargins(0, 0, 0, 0);
    form->addRow(rowsHost);

    auto* addRow = new QHBoxLayout;
    m_newTable = new QLineEdit(this);
    m_newTable->setPlaceholderText(tr("Table (Products or sales.Orders)"));
    m_newAlias = new QLineEdit(this);
    m_newAlias->setPlaceholderText(tr("Alias"));
    m_newAlias->setFixedWidth(90);
    m_add = new QPushButton(tr("Add"), this);
    m_add->setAutoDefault(false);
    addRow->addWidget(m_newTable, 1);
    addRow->addWidget(m_newAlias);
    addRow->addWidget(m_add);
    form->addRow(addRow);
    connect(m_newTable, &QLineEdit::textChanged, this, &TableAliasSection::updateAdd);
    connect(m_newAlias, &QLineEdit::textChanged, this, &TableAliasSection::updateAdd);
    connect(m_add, &QPushButton::clicked, this, [this] {
        m_settings.setCustom(m_newTable->text(), m_newAlias->text());
        m_newTable->clear();
        m_newAlias->clear();
    });

    auto* footer = new QHBoxLayout;
    footer->addWidget(
        SettingsText::help(tr("Multi-word names use word initials (SalesOrderHeader → soh). Reserved "
                              "words and aliases already in the query are skipped.")),
        1);
    m_restore = new QPushButton(tr("Restore Defaults"), this);
    m_restore->setAutoDefault(false);
    footer->addWidget(m_restore);
    form->addRow(footer);
    connect(m_restore, &QPushButton::clicked, this, [this] { m_settings.setConfig(AliasConfig{}); });

    connect(&m_settings, &AliasSettings::configChanged, this, &TableAliasSection::refresh);
    refresh();
    m_prefixes->setText(m_settings.config().ignoredPrefixes.join(u", "_s));
    updateAdd();
}

void TableAliasSection::refresh() {
    const AliasConfig& config = m_settings.config();
    const QSignalBlocker styleBlock(m_style);
    const QSignalBlocker lettersBlock(m_letters);
    const QSignalBlocker switchBlock(m_onCompletion);
    m_style->setCurrentIndex(m_style->findData(int(config.singleWord)));
    m_letters->setValue(int(std::clamp<qint64>(config.letters, 2, 5)));
    m_letters->setEnabled(config.singleWord != AliasConfig::SingleWord::initial);
    m_onCompletion->setChecked(config.aliasOnCompletion);
    if (!m_prefixes->hasFocus()) m_prefixes->setText(config.ignoredPrefixes.join(u", "_s));
    m_preview->setText(m_settings.preview());
    m_restore->setEnabled(!(config == AliasConfig{}));
    rebuildRows();
}

void TableAliasSection::rebuildRows() {
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const auto& [table, alias] : m_settings.customRows()) {
        auto* row = new QWidget;
        row->setObjectName(u"aliasRow"_s);
        row->setProperty("table", table);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* text = new QLabel(table + u"  →  "_s + alias, row);
        text->setTextFormat(Qt::PlainText);
        text->setFont(mono);
        text->setObjectName(u"aliasRowText"_s);
        layout->addWidget(text);
        layout->addStretch();
        auto* remove = new QToolButton(row);
        remove->setText(u"−"_s);
        remove->setAutoRaise(true);
        remove->setToolTip(tr("Remove this alias"));
        layout->addWidget(remove);
        connect(remove, &QToolButton::clicked, this,
                [this, table] { m_settings.setCustom(table, QString()); });
        m_rows->addWidget(row);
    }
}

void TableAliasSection::updateAdd() {
    m_add->setEnabled(!trimmedSpacesAndTabs(m_newTable->text()).isEmpty() &&
                      !trimmedSpacesAndTabs(m_newAlias->text()).isEmpty());
}

QStringList TableAliasSection::rowTexts() const {
    QStringList out;
    for (const auto& [table, alias] : m_settings.customRows())
        out << table + u" → "_s + alias;
    return out;
}

void TableAliasSection::removeRow(const QString& table) {
    for (QWidget* row : findChildren<QWidget*>(u"aliasRow"_s))
        if (row->property("table").toString() == table)
            if (auto* button = row->findChild<QToolButton*>()) button->click();
}

} // namespace orvek
