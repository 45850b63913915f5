#include "AppLogic/Dialect/TabDialect.h"

#include "SQLKit/Dialect/SQLDialectSniffer.h"
#include "TextKit/Unicode.h"

#include <QThread>
#include <QtGlobal>

#include <algorithm>

namespace orvek {

namespace {
void assertMainThread([[maybe_unused]] const QObject* object) {
    Q_ASSERT(object->thread() == QThread::currentThread());
}

// The first `count` characters of a long text. A run of ASCII without carriage returns holds one
// character per unit (only a carriage return joins the line feed after it, and nothing in ASCII
// extends the character before it), which spares the grapheme breaker the usual script.
QStringView dialectJudgedPart(QStringView text, qsizetype count) {
    if (text.size() <= count) return text;
    const QStringView head = text.first(count + 1);
    const bool plain =
        std::all_of(head.begin(), head.end(), [](QChar c) { return c.unicode() < 0x80 && c != u'\r'; });
    return plain ? text.first(count) : Unicode::graphemePrefix(text, count);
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
    const Start start = startJudging(now, language);
    if (const auto* deferred = std::get_if<Deferred>(&start)) return *deferred;
    if (std::holds_alternative<Unchanged>(start)) return Unchanged{};
    return finishJudging(SQLDialectSniffer::detect(judgedPart(text)));
}

TabDialect::Start TabDialect::startJudging(DialectTracker::Clock::time_point now, EditorLanguage language) {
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
    return Judge{};
}

TabDialect::Outcome TabDialect::finishJudging(const DialectGuess& guess) {
    assertMainThread(this);
    if (m_forcedTSQL) return Unchanged{};
    const bool changed = m_tracker.update(guess);
    Q_EMIT trackerChanged();
    if (!changed) return Unchanged{};
    if (!foreign()) setBannerDismissed(false); // a later foreign judgement shows the banner again
    return Changed{};
}

QStringView TabDialect::judgedPart(QStringView text) {
    return dialectJudgedPart(text, sniffLimit);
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
