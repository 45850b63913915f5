#include "AppLogic/Tools/IndexMaintenanceModel.h"

#include "AppLogic/Tools/ToolValues.h"
#include "SQLClient/SQLValue.h"
#include "SQLKit/Tools/ToolSQL.h"
#include "TextKit/Unicode.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString IndexMaintenanceModel::rawValue(Show show) {
    return show == Show::all ? u"all"_s : u"needingWork"_s;
}

std::optional<IndexMaintenanceModel::Show> IndexMaintenanceModel::showFromRawValue(QStringView raw) {
    if (raw == u"needingWork") return Show::needingWork;
    if (raw == u"all") return Show::all;
    return std::nullopt;
}

QString IndexMaintenanceModel::title(Show show) {
    return show == Show::all ? u"All indexes"_s : u"Needing maintenance"_s;
}

IndexMaintenanceModel::IndexMaintenanceModel(DatabaseEndpoint endpoint, Query query, QObject* parent)
    : DatabaseToolModel({toolName(), u"index-maintenance"_s}, std::move(endpoint), std::move(query), parent) {
}

QString IndexMaintenanceModel::toolName() {
    return u"Index Maintenance"_s;
}

ToolTabContent IndexMaintenanceModel::toolContent(const std::shared_ptr<IndexMaintenanceModel>& model) {
    return {model->title(), u"wrench.and.screwdriver"_s, model->reuseKey(), model};
}

void IndexMaintenanceModel::setThresholds(const IndexMaintenanceThresholds& value) {
    if (value == m_thresholds) return;
    m_thresholds = value;
    Q_EMIT thresholdsChanged();
}

void IndexMaintenanceModel::setOptions(const IndexRebuildOptions& value) {
    if (value == m_options) return;
    m_options = value;
    Q_EMIT optionsChanged();
}

void IndexMaintenanceModel::setShow(Show value) {
    if (value == m_show) return;
    m_show = value;
    Q_EMIT showChanged();
}

void IndexMaintenanceModel::setNameFilter(QString value) {
    if (value == m_nameFilter) return;
    m_nameFilter = std::move(value);
    Q_EMIT nameFilterChanged();
}

void IndexMaintenanceModel::setPicked(QSet<QString> value) {
    if (value == m_picked) return;
    m_picked = std::move(value);
    Q_EMIT pickedChanged();
}

QCoro::Task<> IndexMaintenanceModel::load() {
    QPointer<IndexMaintenanceModel> self(this);
    const quint64 generation = ++m_generation;
    setPhase(ToolPhase::loading(u"Reading index fragmentation…"_s));
    const Query query = m_query;
    auto querying = query(ToolSQL::inDatabase(m_endpoint.database, IndexMaintenance::query()));
    RowsResult rows = co_await std::move(querying);
    // Gone, or a newer load was started meanwhile: that one owns the results.
    if (!self || self->m_generation != generation) co_return;
    if (!rows) {
        self->setPhase(ToolPhase::failed(rows.error().description()));
        co_return;
    }
    std::vector<IndexFragment> fragments;
    QSet<QString> picked;
    for (const SQLRow& row : *rows) {
        IndexFragment f = fragment(row);
        if (self->action(f).needsWork()) picked.insert(f.id());
        fragments.push_back(std::move(f));
    }
    if (fragments != self->m_fragments) {
        self->m_fragments = std::move(fragments);
        Q_EMIT self->fragmentsChanged();
    }
    self->setPicked(std::move(picked));
    self->setPhase(ToolPhase::loaded());
}

std::vector<IndexFragment> IndexMaintenanceModel::rows() const {
    const QString filter = Unicode::foldedWithoutAccents(SQLValueText::trimSpacesAndTabs(m_nameFilter).toString());
    std::vector<IndexFragment> out;
    for (const IndexFragment& f : m_fragments) {
        if (m_show == Show::needingWork && !action(f).needsWork()) continue;
        if (!filter.isEmpty() &&
            !Unicode::foldedWithoutAccents(f.schema + u'.' + f.table + u'.' + f.index).contains(filter))
            continue;
        out.push_back(f);
    }
    return out;
}

QString IndexMaintenanceModel::summary() const {
    qsizetype rebuild = 0;
    qsizetype reorganize = 0;
    for (const IndexFragment& f : m_fragments) {
        const IndexAction a = action(f);
        if (a.kind == IndexAction::Kind::rebuild) ++rebuild;
        if (a.kind == IndexAction::Kind::reorganize) ++reorganize;
    }
    const qsizetype all = qsizetype(m_fragments.size());
    return QString::number(rebuild + reorganize) + u" of "_s + QString::number(all) + u" index"_s +
           (all == 1 ? QString() : u"es"_s) + u" need maintenance ("_s + QString::number(rebuild) +
           u" rebuild, "_s + QString::number(reorganize) + u" reorganize)"_s;
}

void IndexMaintenanceModel::toggle(const IndexFragment& fragment) {
    QSet<QString> picked = m_picked;
    if (!picked.remove(fragment.id())) picked.insert(fragment.id());
    setPicked(std::move(picked));
}

void IndexMaintenanceModel::pickAllShown(bool pick) {
    QSet<QString> picked = m_picked;
    for (const IndexFragment& f : rows()) {
        if (pick)
            picked.insert(f.id());
        else
            picked.remove(f.id());
    }
    setPicked(std::move(picked));
}

std::vector<IndexFragment> IndexMaintenanceModel::pickedNeedingWork() const {
    std::vector<IndexFragment> out;
    for (const IndexFragment& f : m_fragments)
        if (m_picked.contains(f.id()) && action(f).needsWork()) out.push_back(f);
    return out;
}

QString IndexMaintenanceModel::script(const QDateTime& date) const {
    std::vector<IndexFragment> chosen;
    for (const IndexFragment& f : m_fragments)
        if (m_picked.contains(f.id())) chosen.push_back(f);
    return IndexMaintenance::script(chosen, m_thresholds, m_options, m_endpoint.serverName,
                                    m_endpoint.database, date);
}

IndexFragment IndexMaintenanceModel::fragment(const SQLRow& row) {
    IndexFragment f;
    f.schema = row.value(u"schema").stringValue().value_or(QString());
    f.table = row.value(u"table").stringValue().value_or(QString());
    f.index = row.value(u"index").stringValue().value_or(QString());
    f.kind = row.value(u"kind").stringValue().value_or(QString());
    f.partition = int(row.value(u"part").intValue().value_or(1));
    f.partitionCount = int(row.value(u"parts").intValue().value_or(1));
    f.fragmentation = ToolValues::doubleValue(row.value(u"frag")).value_or(0);
    f.pages = row.value(u"pages").intValue().value_or(0);
    f.isDisabled = row.value(u"disabled").intValue() == 1;
    f.allowPageLocks = row.value(u"page_locks").intValue() != 0;
    return f;
}

} // namespace orvek
