#include "AppLogic/Dialect/TabDialect.h"

#include "SQLKit/Dialect/SQLDialectSniffer.h"
#include "SQLKit/Text/Unicode.h"

#include <QThread>
#include <QtGlobal>

namespace orvek {

namespace {
void assertMainThread([[maybe_unused]] const QObject* object) {
    Q_ASSERT(object->thread() == QThread::currentThread());
}
} // namespace

TabDialect::TabDialect(QObject* parent)
    : QObject(parent) {}

std::optional<SQLDialect> TabDialect::foreign() const {
    if (m_forcedTSQL) return std::nullopt;
    return m_tracker.current;
}

bool TabDialect::tsqlChecksOn() const {
    return m_forcedTSQL || !m_tracker.current;
}

bool TabDialect::showsBanner() const {
    return !m_forcedTSQL && m_tracker.current && !m_bannerDismissed;
}

QString TabDialect::bannerText() const {
    const auto dialect = foreign();
    const QString name = dialect ? displayName(*dialect) : QStringLiteral("another dialect");
    return QStringLiteral("This looks like ") + name + QStringLiteral(". T-SQL checks are off.");
}

TabDialect::Outcome TabDialect::textChanged(QStringView text, DialectTracker::Clock::time_point now,
                                            EditorLanguage language) {
    assertMainThread(this);
    if (language != EditorLanguage::sql) return Unchanged{};
    if (m_forcedTSQL) return Unchanged{};
    if (!m_tracker.shouldDetect(now)) {
        const double elapsed = std::chrono::duration<double>(now - *m_tracker.lastDetection).count();
        const double wait = DialectTracker::interval.count() - elapsed;
        return Deferred{wait < 0 ? 0 : wait};
    }
    // Recorded before sniffing so that a slow or failing judgement still waits its interval.
    m_tracker.markDetected(now);
    const QStringView judged = text.size() > sniffLimit ? Unicode::graphemePrefix(text, sniffLimit) : text;
    const bool changed = m_tracker.update(SQLDialectSniffer::detect(judged));
    Q_EMIT trackerChanged();
    if (!changed) return Unchanged{};
    if (!foreign()) setBannerDismissed(false); // a later foreign judgement shows the banner again
    return Changed{};
}

void TabDialect::checkAsTSQL() {
    assertMainThread(this);
    if (m_forcedTSQL) return;
    m_forcedTSQL = true;
    Q_EMIT forcedTSQLChanged();
}

void TabDialect::dismissBanner() {
    assertMainThread(this);
    setBannerDismissed(true);
}

void TabDialect::setBannerDismissed(bool value) {
    if (m_bannerDismissed == value) return;
    m_bannerDismissed = value;
    Q_EMIT bannerDismissedChanged();
}

} // namespace orvek
