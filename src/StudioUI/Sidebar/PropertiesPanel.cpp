/*
 * Turns one catalog object into a read-only dialog of label and value pairs. The constructor keeps
 * the item, asks `rows` for the pairs and lays them out in a scrolling grid above the Done button.
 * `rows` puts the fixed fields first and then the detail map, passing each raw key through
 * `label`. Both helpers are static and work without a dialog.
 */
#include "StudioUI/Sidebar/PropertiesPanel.h"

#include "OrvekUI/Style/ExplorerColors.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString PropertiesPanel::label(const QString& key) {
    // Splitting keeps empty pieces, so a double underscore becomes two spaces; the loop skips such
    // pieces. "IS_nullable" gives "Is Nullable": the rest of each word is lowered too.
    QStringList words = QString(key).replace(u'_', u' ').split(u' ');
    for (QString& w : words)
        if (!w.isEmpty()) w = w.left(1).toUpper() + w.mid(1).toLower();
    return words.join(u' ');
}

std::vector<std::pair<QString, QString>> PropertiesPanel::rows(const ExplorerItem& item) {
    std::vector<std::pair<QString, QString>> out;
    out.emplace_back(u"Name"_s, item.name);
    out.emplace_back(u"Kind"_s, ExplorerItemKinds::rawValue(item.kind));
    // Schema and database are optional; an absent one gets no row rather than an empty value.
    if (item.schema) out.emplace_back(u"Schema"_s, *item.schema);
    if (item.database) out.emplace_back(u"Database"_s, *item.database);
    // QMap keeps its keys in ascending order of the raw key.
    for (auto it = item.detail.constBegin(); it != item.detail.constEnd(); ++it) {
        if (it.key() == u"parent_schema" || it.key() == u"parent_name") continue;
        out.emplace_back(label(it.key()), it.value());
    }
    return out;
}

PropertiesPanel::PropertiesPanel(ExplorerItem item, QWidget* parent)
    : QDialog(parent)
    , m_item(std::move(item)) {
    setWindowTitle(u"Properties"_s);
    resize(460, 380);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    // Reads `m_item`, since the `item` parameter has already been moved from.
    auto* heading = new QLabel(m_item.displayName(), this);
    heading->setTextFormat(Qt::PlainText);
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    layout->addWidget(heading);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setFrameShape(QFrame::StyledPanel);
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    int r = 0;
    for (const auto& [name, value] : rows(m_item)) {
        auto* l = new QLabel(name);
        // Plain text keeps a catalog value containing something like "<b>" from being drawn as
        // markup.
        l->setTextFormat(Qt::PlainText);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, ExplorerColors::secondary(palette()));
        l->setPalette(p);
        l->setAlignment(Qt::AlignRight | Qt::AlignTop);
        auto* v = new QLabel(value);
        v->setTextFormat(Qt::PlainText);
        v->setWordWrap(true);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        grid->addWidget(l, r, 0, Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(v, r, 1, Qt::AlignLeft | Qt::AlignTop);
        ++r;
    }
    grid->setColumnStretch(1, 1);
    // `r` now equals the number of rows, so the stretch goes to the empty row below them and keeps
    // short lists at the top.
    grid->setRowStretch(r, 1);
    // The scroll area takes ownership of `content`, which had no parent until here; its layout
    // must be in place before this call.
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* done = new QPushButton(u"Done"_s, this);
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(done);
    layout->addLayout(buttons);
}

} // namespace orvek
