#include "AppLogic/Tools/SchemaCompareModel.h"
#include "SQLClient/SQLValue.h"

#include <QPointer>

#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The two endpoints' fractions of one read; each fills half of the overall progress.
struct ProgressPair {
    std::mutex lock;
    double values[2] = {0, 0};
    double set(int slot, double fraction) {
        std::lock_guard guard(lock);
        values[slot] = fraction;
        return (values[0] + values[1]) * 0.5;
    }
};

} // namespace

SchemaCompareModel::SchemaCompareModel(DatabaseEndpoint source, DatabaseEndpoint target, Reader reader,
                                       QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_target(std::move(target))
    , m_reader(std::move(reader)) {}

QString SchemaCompareModel::title() const {
    return u"Compare "_s + m_source.label() + u" \u2194 "_s + m_target.label();
}

void SchemaCompareModel::setOptions(const SchemaCompareOptions& options) {
    if (options == m_options) return;
    m_options = options;
    Q_EMIT optionsChanged();
    recompare();
}

void SchemaCompareModel::setIncludeDrops(bool value) {
    if (value == m_includeDrops) return;
    m_includeDrops = value;
    Q_EMIT includeDropsChanged();
}

void SchemaCompareModel::setShowSame(bool value) {
    if (value == m_showSame) return;
    m_showSame = value;
    Q_EMIT showSameChanged();
}

void SchemaCompareModel::setNameFilter(QString value) {
    if (value == m_nameFilter) return;
    m_nameFilter = std::move(value);
    Q_EMIT nameFilterChanged();
}

void SchemaCompareModel::setTypeFilter(QSet<CompareObjectType> value) {
    if (value == m_typeFilter) return;
    m_typeFilter = std::move(value);
    Q_EMIT typeFilterChanged();
}

void SchemaCompareModel::setSelection(std::optional<CompareKey> value) {
    if (value == m_selection) return;
    m_selection = std::move(value);
    Q_EMIT selectionChanged();
}

void SchemaCompareModel::setPhase(Phase phase) {
    if (phase == m_phase) return;
    m_phase = std::move(phase);
    Q_EMIT phaseChanged();
}

void SchemaCompareModel::recompare() {
    if (!m_sourceObjects || !m_targetObjects) return;
    m_comparison.emplace(*m_sourceObjects, *m_targetObjects, m_options);
    Q_EMIT comparisonChanged();
}

QCoro::Task<> SchemaCompareModel::start() {
    if (m_stop) m_stop->request_stop();
    const quint64 generation = ++m_generation;
    auto stop = std::make_shared<std::stop_source>();
    m_stop = stop;
    QPointer<SchemaCompareModel> self(this);
    setPhase({Phase::Case::reading, u"Starting…"_s, 0});
    const DatabaseEndpoint source = m_source;
    const DatabaseEndpoint target = m_target;
    auto pair = std::make_shared<ProgressPair>();
    // Reports from any thread land on the main thread through this object.
    std::shared_ptr<QObject> relay(new QObject, [](QObject* o) { o->deleteLater(); });
    auto reporter = [pair, relay, self, generation](int slot) -> Progress {
        return [pair, relay, self, generation, slot](QString label, double fraction) {
            const double overall = pair->set(slot, fraction);
            QMetaObject::invokeMethod(
                relay.get(),
                [self, generation, label, overall] {
                    if (self && self->m_generation == generation && self->isReading())
                        self->setPhase({Phase::Case::reading, label, overall});
                },
                Qt::QueuedConnection);
        };
    };
    const Reader reader = m_reader;
    auto readingSource = reader(source, reporter(0), stop->get_token());
    auto readingTarget = reader(target, reporter(1), stop->get_token());
    ReadResult sourceObjects = co_await std::move(readingSource);
    const bool cancelledBefore = stop->stop_requested();
    if (!sourceObjects) stop->request_stop(); // the other read is not needed any more
    ReadResult targetObjects = co_await std::move(readingTarget);
    // A read superseded by a newer start() publishes nothing; the newer one owns the phase.
    if (!self || self->m_generation != generation) co_return;
    const bool cancelled = cancelledBefore || (sourceObjects && stop->stop_requested());
    const SQLError* error = !sourceObjects   ? &sourceObjects.error()
                            : !targetObjects ? &targetObjects.error()
                                             : nullptr;
    if (cancelled || (error && error->kind == SQLError::Kind::cancelled)) {
        self->setPhase({Phase::Case::cancelled, {}, 0});
        co_return;
    }
    if (error) {
        self->setPhase({Phase::Case::failed, error->description(), 0});
        co_return;
    }
    // Each list goes under the endpoint it was read from, even when the sides were swapped meanwhile.
    if (self->m_source == target && self->m_target == source && !(source == target)) {
        self->m_sourceObjects = std::move(*targetObjects);
        self->m_targetObjects = std::move(*sourceObjects);
    } else {
        self->m_sourceObjects = std::move(*sourceObjects);
        self->m_targetObjects = std::move(*targetObjects);
    }
    self->recompare();
    self->setPhase({Phase::Case::done, {}, 0});
}

void SchemaCompareModel::cancel() {
    if (m_stop) m_stop->request_stop();
}

void SchemaCompareModel::swapSides() {
    std::swap(m_source, m_target);
    std::swap(m_sourceObjects, m_targetObjects);
    Q_EMIT sourceChanged();
    Q_EMIT targetChanged();
    recompare();
}

std::vector<SchemaCompareModel::Group> SchemaCompareModel::groups() const {
    std::vector<Group> out;
    if (!m_comparison) return out;
    const QString query = SQLValueText::trimSpacesAndTabs(m_nameFilter).toString().toLower();
    for (const CompareObjectType type : CompareObjectTypes::allCases) {
        if (!m_typeFilter.isEmpty() && !m_typeFilter.contains(type)) continue;
        Group group{type, {}};
        for (const SchemaDifference& d : m_comparison->differences()) {
            if (d.key.type() != type) continue;
            if (!m_showSame && d.status == CompareStatus::same) continue;
            if (!query.isEmpty() && !d.displayName().toLower().contains(query)) continue;
            group.items.push_back(d);
        }
        if (!group.items.empty()) out.push_back(std::move(group));
    }
    return out;
}

void SchemaCompareModel::setChecked(const CompareKey& key, bool checked) {
    const bool changed = checked ? m_unchecked.erase(key) > 0 : m_unchecked.insert(key).second;
    if (changed) Q_EMIT uncheckedChanged();
}

void SchemaCompareModel::setChecked(CompareObjectType type, bool checked) {
    for (const Group& group : groups())
        if (group.type == type)
            for (const SchemaDifference& d : group.items)
                setChecked(d.key, checked);
}

SchemaCompareModel::KeySet SchemaCompareModel::checkedKeys() const {
    KeySet out;
    if (!m_comparison) return out;
    for (const SchemaDifference& d : m_comparison->differences())
        if (d.status != CompareStatus::same && !m_unchecked.contains(d.key)) out.insert(d.key);
    return out;
}

std::optional<SchemaDifference> SchemaCompareModel::selectedDifference() const {
    if (!m_comparison || !m_selection) return std::nullopt;
    for (const SchemaDifference& d : m_comparison->differences())
        if (d.key == *m_selection) return d;
    return std::nullopt;
}

std::optional<TextDiff> SchemaCompareModel::selectedDiff() const {
    const auto difference = selectedDifference();
    if (!difference) return std::nullopt;
    return TextDiff(difference->sourceText, difference->targetText, diffOptions());
}

QString SchemaCompareModel::updateScript() const {
    if (!m_comparison) return u"-- Nothing to deploy: the comparison hasn't finished."_s;
    SchemaDeployOptions options;
    options.includeDrops = m_includeDrops;
    options.sourceLabel = m_source.label();
    options.targetLabel = m_target.label();
    return SchemaDeployer::script(*m_comparison, checkedKeys(), options);
}

} // namespace orvek
