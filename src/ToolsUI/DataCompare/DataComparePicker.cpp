#include "ToolsUI/DataCompare/DataComparePicker.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// Spaces and tabs only: a line break typed into a name is part of it.
QString pickerTrimBlanks(const QString& text) {
    qsizetype from = 0, to = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

QString trimNamePiece(const QString& piece) {
    qsizetype from = 0, to = piece.size();
    auto skip = [](QChar c) { return c == u' ' || c == u'[' || c == u']'; };
    while (from < to && skip(piece[from]))
        ++from;
    while (to > from && skip(piece[to - 1]))
        --to;
    return piece.mid(from, to - from);
}

} // namespace

DataComparePicker::DataComparePicker(DataTableRef source, std::vector<Server> servers, OnCompare onCompare,
                                     QWidget* parent)
    : QDialog(parent)
    , m_source(std::move(source))
    , m_servers(std::move(servers))
    , m_onCompare(std::move(onCompare))
    , m_serverID(m_source.endpoint.serverID) {
    setWindowTitle(u"Compare Data"_s);
    setWindowModality(Qt::WindowModal);
    setFixedWidth(460);
    auto* column = new QVBoxLayout(this);
    auto* heading = new QLabel(u"Compare the rows of "_s + m_source.label() + u" with:"_s, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);

    auto* form = new QFormLayout;
    m_server = new QComboBox(this);
    for (const Server& s : m_servers)
        m_server->addItem(s.name, s.id);
    m_server->setCurrentIndex(m_server->findData(m_serverID));
    form->addRow(u"Server"_s, m_server);
    m_database = new QLineEdit(m_source.endpoint.database, this);
    form->addRow(u"Database"_s, m_database);
    m_table = new QLineEdit(m_source.schema + u'.' + m_source.table, this);
    form->addRow(u"Table (schema.name)"_s, m_table);
    column->addLayout(form);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(u"Cancel"_s, this);
    m_compare = new QPushButton(u"Compare"_s, this);
    m_compare->setDefault(true);
    m_compare->setAutoDefault(true);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_compare);
    column->addLayout(buttons);

    connect(m_server, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) m_serverID = m_server->itemData(index).toUuid();
        refresh();
    });
    connect(m_database, &QLineEdit::textChanged, this, &DataComparePicker::refresh);
    connect(m_table, &QLineEdit::textChanged, this, &DataComparePicker::refresh);
    // Escape rejects the dialog without calling back.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_compare, &QPushButton::clicked, this, [this] {
        const std::optional<DataTableRef> chosen = target();
        if (!chosen) return;
        // The tab opens before the sheet closes.
        if (m_onCompare) m_onCompare(*chosen);
        accept();
    });
    refresh();
}

std::optional<DataTableRef> DataComparePicker::target(const DataTableRef& source,
                                                      const std::vector<Server>& servers,
                                                      const QUuid& serverID, const QString& database,
                                                      const QString& table) {
    const QString db = pickerTrimBlanks(database);
    QStringList pieces;
    const qsizetype stop = table.indexOf(u'.');
    for (const QString& piece :
         stop < 0 ? QStringList{table} : QStringList{table.left(stop), table.mid(stop + 1)})
        if (!piece.isEmpty()) pieces << trimNamePiece(piece);
    if (db.isEmpty()) return std::nullopt;
    const auto server = std::ranges::find_if(servers, [&](const Server& s) { return s.id == serverID; });
    if (server == servers.end()) return std::nullopt;
    if (pieces.isEmpty() || pieces.last().isEmpty()) return std::nullopt;
    const QString schema = pieces.size() == 2 ? pieces.first() : u"dbo"_s;
    DataTableRef chosen{DatabaseEndpoint{server->id, server->name, db}, schema, pieces.last()};
    if (chosen == source) return std::nullopt;
    return chosen;
}

std::optional<DataTableRef> DataComparePicker::target() const {
    return target(m_source, m_servers, m_serverID, m_database->text(), m_table->text());
}

void DataComparePicker::refresh() {
    m_compare->setEnabled(target().has_value());
}

} // namespace orvek
