#pragma once
// The index advice of a query tab's plans: each plan's catalog (its tables' indexes, columns and
// row counts) is read once, in the background, through the loader the tab's creator supplies, and
// the advice is memoised per plan, naming configuration and load state. Main thread only.

#include "AppLogic/Settings/IndexNamingSettings.h"
#include "SQLClient/SQLError.h"
#include "SQLKit/Advisor/PlanIndexAdvice.h"
#include "SQLKit/Plans/PlanDocument.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <optional>

namespace orvek {

// A plan as the advice model keys it: by its text, hashed where the document was made.
struct PlanTextKey {
    QByteArray xml; // UTF-8, as the document holds it
    size_t hash = 0;

    PlanTextKey(const PlanDocument& plan)
        : xml(plan.xmlUtf8)
        , hash(plan.xmlHash) {}
    // A lookup by the text alone hashes it.
    PlanTextKey(const QString& text)
        : xml(text.toUtf8())
        , hash(qHash(xml)) {}
    // Equal texts are most often the same shared bytes, which compare at once.
    bool operator==(const PlanTextKey& other) const { return hash == other.hash && xml == other.xml; }
};

inline size_t qHash(const PlanTextKey& key, size_t seed = 0) {
    return key.hash ^ seed;
}

class IndexAdviceModel : public QObject {
    Q_OBJECT
public:
    // Reads the catalog of `tables` in `database`; may run its work off the main thread.
    using Loader = std::function<QCoro::Task<std::expected<IndexCatalogSnapshot, SQLError>>(
        QString database, QStringList tables)>;
    // The tab's current database, asked on the main thread.
    using DefaultDatabase = std::function<std::optional<QString>()>;

    struct Load {
        enum class State { loaded, failed, loading };
        State state = State::loading;
        IndexCatalogSnapshot snapshot; // loaded
        QString message;               // failed: the user-facing text

        static Load loading() { return {}; }
        static Load loaded(IndexCatalogSnapshot s) { return {State::loaded, std::move(s), {}}; }
        static Load failed(QString m) { return {State::failed, {}, std::move(m)}; }
        bool operator==(const Load&) const = default;
    };

    // Without a loader nothing is read, and the advice says `unavailableReason`.
    IndexAdviceModel(IndexNamingSettings& naming, DefaultDatabase defaultDatabase,
                     std::optional<Loader> loader, std::optional<QString> unavailableReason = std::nullopt,
                     QObject* parent = nullptr);

    // Keyed by the plan's XML: two documents with the same XML share their load and advice.
    const QHash<PlanTextKey, Load>& loads() const { return m_loads; }
    // Never waits and never starts a read. A long plan's advice is worked out on the pool: until
    // then it says so (no suggestions yet), and adviceChanged tells when it is ready.
    PlanIndexAdvice advice(const PlanDocument& plan);
    // Reads the plan's catalog once per model (a failed read is not retried), one read per database
    // of the plan; returns when it is loaded or has failed, or at once when there is nothing to do.
    QCoro::Task<> load(PlanDocument plan);
    // Reads again every plan whose read failed: what it is checked against has changed (a plan tab
    // opened and then told its server). Returns at once; the reads report through loadsChanged.
    void retryFailed();

Q_SIGNALS:
    void loadsChanged();
    // The naming configuration changed, or a long plan's advice is ready: every advice may read
    // differently.
    void adviceChanged();

private:
    struct Cached {
        IndexNamingConfig config;
        std::optional<Load> load;
        PlanIndexAdvice advice;
    };
    void setLoad(const PlanTextKey& plan, Load load);
    void adviseLater(const PlanDocument& plan, std::optional<IndexCatalogSnapshot> catalog,
                     PlanIndexAdvice::Check check, IndexNamingConfig config, std::optional<Load> load);

    QPointer<IndexNamingSettings> m_naming;
    const DefaultDatabase m_defaultDatabase;
    const std::optional<Loader> m_loader;
    const std::optional<QString> m_unavailableReason;
    QHash<PlanTextKey, Load> m_loads;
    QHash<PlanTextKey, PlanDocument> m_plans; // each plan asked for, by its XML, to read again
    QHash<PlanTextKey, Cached> m_cache;
    QSet<PlanTextKey> m_working; // the plans whose advice is being worked out, by their XML
};

} // namespace orvek
