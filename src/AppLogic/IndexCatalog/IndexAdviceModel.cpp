#include "AppLogic/IndexCatalog/IndexAdviceModel.h"

#include "AppLogic/Async/OffMainThread.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

IndexAdviceModel::IndexAdviceModel(IndexNamingSettings& naming, DefaultDatabase defaultDatabase,
                                   std::optional<Loader> loader, std::optional<QString> unavailableReason,
                                   QObject* parent)
    : QObject(parent)
    , m_naming(&naming)
    , m_defaultDatabase(std::move(defaultDatabase))
    , m_loader(std::move(loader))
    , m_unavailableReason(std::move(unavailableReason)) {
    connect(&naming, &IndexNamingSettings::configChanged, this, &IndexAdviceModel::adviceChanged);
}

void IndexAdviceModel::setLoad(const PlanTextKey& plan, Load load) {
    if (const auto found = m_loads.constFind(plan); found != m_loads.cend() && *found == load) return;
    m_loads.insert(plan, std::move(load));
    Q_EMIT loadsChanged();
}

PlanIndexAdvice IndexAdviceModel::advice(const PlanDocument& plan) {
    const IndexNamingConfig config = m_naming ? m_naming->config() : IndexNamingConfig{};
    const PlanTextKey key(plan);
    std::optional<Load> load;
    if (const auto found = m_loads.constFind(key); found != m_loads.cend()) load = *found;
    if (const auto cached = m_cache.constFind(key);
        cached != m_cache.cend() && cached->config == config && cached->load == load)
        return cached->advice;

    std::optional<IndexCatalogSnapshot> catalog;
    PlanIndexAdvice::Check check;
    if (!load) {
        check = m_loader ? PlanIndexAdvice::Check::checking()
                         : PlanIndexAdvice::Check::notChecked(m_unavailableReason);
    } else {
        switch (load->state) {
        case Load::State::loaded:
            catalog = load->snapshot;
            check = PlanIndexAdvice::Check::checked();
            break;
        case Load::State::failed:
            check =
                PlanIndexAdvice::Check::notChecked(u"Couldn't read the tables' indexes: "_s + load->message);
            break;
        case Load::State::loading:
            check = PlanIndexAdvice::Check::checking();
            break;
        }
    }
    if (plan.textSize() > PlanIndexAdvice::longPlanText) {
        adviseLater(plan, std::move(catalog), check, config, std::move(load));
        return PlanIndexAdvice{{}, PlanIndexAdvice::Check::working(), std::nullopt};
    }
    PlanIndexAdvice advice = PlanIndexAdvice::compute(plan, catalog, check, config);
    m_cache.insert(key, Cached{config, load, advice});
    return advice;
}

void IndexAdviceModel::adviseLater(const PlanDocument& plan, std::optional<IndexCatalogSnapshot> catalog,
                                   PlanIndexAdvice::Check check, IndexNamingConfig config,
                                   std::optional<Load> load) {
    // One at a time per plan: what changes meanwhile is worked out when the view asks again.
    if (m_working.contains(PlanTextKey(plan))) return;
    m_working.insert(PlanTextKey(plan));
    [](QPointer<IndexAdviceModel> self, PlanDocument plan, std::optional<IndexCatalogSnapshot> catalog,
       PlanIndexAdvice::Check check, IndexNamingConfig config, std::optional<Load> load) -> QCoro::Task<> {
        auto working = offMainThread([plan, catalog, check, config] {
            return PlanIndexAdvice::compute(plan, catalog, check, config);
        });
        PlanIndexAdvice advice = co_await working;
        if (!self) co_return;
        self->m_working.remove(PlanTextKey(plan));
        self->m_cache.insert(PlanTextKey(plan),
                             Cached{std::move(config), std::move(load), std::move(advice)});
        Q_EMIT self->adviceChanged();
    }(this, plan, std::move(catalog), std::move(check), std::move(config), std::move(load));
}

QCoro::Task<> IndexAdviceModel::load(PlanDocument plan) {
    if (!m_loader || m_loads.contains(PlanTextKey(plan))) co_return;
    QPointer<IndexAdviceModel> self(this);
    const PlanTextKey key(plan);
    const Loader loader = *m_loader;
    m_plans.insert(key, plan);
    setLoad(key, Load::loading());
    IndexCatalogSnapshot merged;
    // QMap: the groups come ordered by database name, the empty name first.
    const QMap<QString, QStringList> groups = PlanIndexAdvice::tables(plan);
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        std::optional<QString> database = group.key();
        if (group.key().isEmpty())
            database = self->m_defaultDatabase ? self->m_defaultDatabase() : std::nullopt;
        if (!database) continue;
        auto loading = loader(*database, group.value());
        std::expected<IndexCatalogSnapshot, SQLError> snapshot = co_await std::move(loading);
        if (!self) co_return;
        if (!snapshot) {
            self->setLoad(key, Load::failed(snapshot.error().description()));
            co_return;
        }
        merged.merge(*snapshot);
    }
    self->setLoad(key, Load::loaded(std::move(merged)));
}

void IndexAdviceModel::retryFailed() {
    std::vector<PlanDocument> again;
    for (auto it = m_loads.cbegin(); it != m_loads.cend(); ++it)
        if (it->state == Load::State::failed && m_plans.contains(it.key()))
            again.push_back(m_plans.value(it.key()));
    for (PlanDocument& plan : again) {
        m_loads.remove(PlanTextKey(plan));
        [](QCoro::Task<> loading) -> QCoro::Task<> { co_await std::move(loading); }(load(std::move(plan)));
    }
}

} // namespace orvek
