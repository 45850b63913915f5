#include "StudioUI/ActivityMonitor/DataFileIOSection.h"

#include "AppLogic/ActivityMonitor/ActivityMonitorModel.h"
#include "StudioUI/ActivityMonitor/MonitorFigures.h"
#include "StudioUI/ActivityMonitor/MonitorRowOrder.h"
#include "StudioUI/ActivityMonitor/MonitorRowTable.h"

#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// A measurement's sort value: an absent one goes below every measured value.
double fileMeasure(const std::optional<double>& value) {
    return value ? *value : -1;
}

} // namespace

DataFileIOSection::DataFileIOSection(ActivityMonitorModel& model, MonitorViewState& state, QWidget* parent)
    : MonitorRowSection(model, state, parent) {
    using Kind = MonitorRowColumn::Kind;
    m_filter = new QLineEdit(this);
    m_filter->setPlaceholderText(u"Filter files"_s);
    m_filter->setClearButtonEnabled(true);
    m_filter->setMaximumWidth(260);
    m_filter->setText(m_state.fileFilter);
    m_column->addWidget(m_filter);
    m_table = new MonitorRowTable({{u"Database"_s, Kind::text, u"database"_s},
                                   {u"File"_s, Kind::text, u"path"_s},
                                   {u"Type"_s, Kind::text, u"typeText"_s},
                                   {u"Read MB/s"_s, Kind::number, u"readSort"_s},
                                   {u"Write MB/s"_s, Kind::number, u"writeSort"_s},
                                   {u"Read Latency (ms)"_s, Kind::number, u"readLatencySort"_s},
                                   {u"Write Latency (ms)"_s, Kind::number, u"writeLatencySort"_s}},
                                  200, false, this);
    m_column->addWidget(m_table);

    filterOn(m_filter, &MonitorViewState::fileFilter);
    connect(m_table, &MonitorRowTable::sortClicked, this, [this](const QString& field) {
        // The first order's plain database key is a key of its own: a click on "Database" starts the
        // names' order ascending rather than flipping it.
        if (!m_sortChosen && !m_state.fileSort.isEmpty() && m_state.fileSort.front().field == field)
            m_state.fileSort.front().ascending = false;
        m_sortChosen = true;
        m_state.fileSort = MonitorRowOrder::clicked(m_state.fileSort, field);
        m_state.touch();
        m_rendered = false; // the same keys may now compare differently
        render();
    });
    follow();
}

bool DataFileIOSection::passes(const FileIORow& row, const QString& filter) {
    if (filter.isEmpty()) return true;
    return (row.database + u' ' + row.path).contains(filter, Qt::CaseInsensitive);
}

std::vector<FileIORow> DataFileIOSection::ordered(std::vector<FileIORow> rows, const MonitorSortOrder& order,
                                                  bool namesByCodePoints) {
    const QCollator names = MonitorRowOrder::names();
    MonitorRowOrder::sort(rows, order, [&](const QString& field, const FileIORow& a, const FileIORow& b) {
        if (field == u"database")
            return namesByCodePoints ? MonitorRowOrder::compareCodePoints(a.database, b.database)
                                     : names.compare(a.database, b.database);
        if (field == u"path") return names.compare(a.path, b.path);
        if (field == u"typeText")
            return names.compare(a.isLog ? u"Log"_s : u"Data"_s, b.isLog ? u"Log"_s : u"Data"_s);
        if (field == u"readSort")
            return MonitorRowOrder::compare(fileMeasure(a.readMBPerSecond), fileMeasure(b.readMBPerSecond));
        if (field == u"writeSort")
            return MonitorRowOrder::compare(fileMeasure(a.writeMBPerSecond), fileMeasure(b.writeMBPerSecond));
        if (field == u"readLatencySort")
            return MonitorRowOrder::compare(fileMeasure(a.readLatencyMs), fileMeasure(b.readLatencyMs));
        if (field == u"writeLatencySort")
            return MonitorRowOrder::compare(fileMeasure(a.writeLatencyMs), fileMeasure(b.writeLatencyMs));
        return 0;
    });
    return rows;
}

MonitorRowEntry DataFileIOSection::entry(const FileIORow& row) {
    return {row.id(),
            {{row.database},
             {row.path, row.path},
             {row.isLog ? u"Log"_s : u"Data"_s},
             {MonitorFigures::fixed(row.readMBPerSecond, 2)},
             {MonitorFigures::fixed(row.writeMBPerSecond, 2)},
             {MonitorFigures::fixed(row.readLatencyMs, 1)},
             {MonitorFigures::fixed(row.writeLatencyMs, 1)}}};
}

void DataFileIOSection::render() {
    const auto& files = m_model.files();
    if (m_rendered && files == m_source && m_state.fileSort == m_appliedSort &&
        m_state.fileFilter == m_appliedFilter)
        return;
    m_rendered = true;
    m_source = files;
    m_appliedSort = m_state.fileSort;
    m_appliedFilter = m_state.fileFilter;
    std::vector<FileIORow> shown;
    for (const FileIORow& row : files)
        if (passes(row, m_appliedFilter)) shown.push_back(row);
    std::vector<MonitorRowEntry> entries;
    entries.reserve(shown.size());
    for (const FileIORow& row : ordered(std::move(shown), m_appliedSort, !m_sortChosen))
        entries.push_back(entry(row));
    m_table->publish(std::move(entries));
    m_table->showSortOrder(m_appliedSort);
}

} // namespace orvek
