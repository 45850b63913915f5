#pragma once
// The activity monitor's Data File I/O section: throughput and latency per database file since the
// last refresh, under a filter over the database and the path. It first lists the databases in plain
// code-point order; once a header is clicked, names sort as people expect.

#include "AppLogic/ActivityMonitor/FileIODeltas.h"
#include "StudioUI/ActivityMonitor/MonitorRowSection.h"

#include <vector>

class QLineEdit;

namespace orvek {

struct MonitorRowEntry;

class DataFileIOSection : public MonitorRowSection {
    Q_OBJECT
public:
    DataFileIOSection(ActivityMonitorModel& model, MonitorViewState& state, QWidget* parent = nullptr);

    QLineEdit* filterField() const { return m_filter; }

    // Whether the row passes the filter text, as typed.
    static bool passes(const FileIORow& row, const QString& filter);
    // `namesByCodePoints`: the "database" key compares code points rather than as names.
    static std::vector<FileIORow> ordered(std::vector<FileIORow> rows, const MonitorSortOrder& order,
                                          bool namesByCodePoints = false);
    static MonitorRowEntry entry(const FileIORow& row);

private:
    void render() override;

    QLineEdit* m_filter = nullptr;
    // No header clicked yet: the first order is the plain one.
    bool m_sortChosen = false;
    std::vector<FileIORow> m_source;
    MonitorSortOrder m_appliedSort;
    QString m_appliedFilter;
    bool m_rendered = false;
};

} // namespace orvek
