/*
 * Runs parse checks for a changing text and emits their diagnostics by signal. An edit waits out
 * the debounce in a coroutine, while a direct check starts at once; both first cancel what was
 * pending and share one settling step. A generation number and a stop source tell a resumed
 * coroutine whether it is still current.
 */
#include "AppLogic/Validation/LiveValidator.h"

#include "SQLKit/Diagnostics/SQLDiagnostics.h"

#include <QPointer>
#include <QThread>

#include <qcoro/qcorotimer.h>

namespace orvek {

namespace {
bool isBlank(const QString& text) {
    for (const QChar c : text)
        if (!c.isSpace()) return false;
    return true;
}
} // namespace

LiveValidator::LiveValidator(std::chrono::milliseconds debounce, Checker checker, QObject* parent)
    : QObject(parent)
    , m_debounce(debounce)
    , m_checker(std::move(checker)) {}

LiveValidator::~LiveValidator() {
    cancelPending();
}

void LiveValidator::cancelPending() {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    // A debounced check started at generation 4 finds 5 when it resumes, and leaves.
    ++m_generation;
    if (m_pending) m_pending->request_stop();
    m_pending.reset();
}

void LiveValidator::textChanged(const QString& text) {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    cancelPending();
    const std::shared_ptr<ParseChecking> checking = m_checker ? m_checker() : nullptr;
    if (!checking) {
        deliver({}, text);
        return;
    }
    // Tested after the cancel, so typing a character and removing it within the debounce drops the
    // waiting check and starts no other.
    if (m_lastChecked == text) return;
    if (text.size() <= maxLength && !isBlank(text)) {
        m_pending.emplace();
        debounced(m_generation, checking, text, m_pending->get_token());
        return;
    }
    deliver({}, text);
}

QCoro::Task<> LiveValidator::debounced(quint64 generation, std::shared_ptr<ParseChecking> checking,
                                       QString text, std::stop_token token) {
    // The validator can be destroyed while this coroutine is suspended, so self is tested after
    // each wait before a member is read.
    QPointer<LiveValidator> self(this);
    co_await QCoro::sleepFor(m_debounce);
    if (token.stop_requested() || !self || self->m_generation != generation) co_return;
    const ParseCheckResult result = co_await checking->check(text, token);
    // Tested again because an edit can arrive during the check; settling a stopped result here
    // could clear the diagnostics and m_lastChecked.
    if (token.stop_requested() || !self || self->m_generation != generation) co_return;
    self->m_pending.reset();
    self->settle(result, text);
}

QCoro::Task<std::optional<ParseCheckResult>> LiveValidator::checkNow(QString text) {
    cancelPending();
    const std::shared_ptr<ParseChecking> checking = m_checker ? m_checker() : nullptr;
    if (!checking) co_return std::nullopt;
    QPointer<LiveValidator> self(this);
    // Stopped as a debounced check is: by cancel, by a newer check, and with the validator.
    m_pending.emplace();
    const quint64 generation = m_generation;
    // A count rather than a flag, since a second call can start before the first returns.
    ++m_checkingNow;
    const ParseCheckResult result = co_await checking->check(text, m_pending->get_token());
    if (self) {
        --self->m_checkingNow;
        // After a newer check has begun, m_pending holds that check's stop source and must be
        // kept.
        if (self->m_generation == generation) self->m_pending.reset();
        self->settle(result, text);
    }
    co_return result;
}

void LiveValidator::cancel() {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    cancelPending();
    m_lastChecked.reset();
}

void LiveValidator::settle(const ParseCheckResult& result, const QString& text) {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    if (result.kind == ParseCheckResult::Kind::unavailable) {
        // Forgetting the text lets textChanged check the same text again after a failure.
        m_lastChecked.reset();
        deliver({}, text); // a failed check clears the tab's server diagnostics
        return;
    }
    m_lastChecked = text;
    std::vector<LineErrorMark> marks;
    marks.reserve(result.errors.size());
    for (const ParseError& error : result.errors)
        marks.push_back({qsizetype(error.line), error.message});
    deliver(SQLDiagnostics::lineErrors(text, marks, SQLDiagnostic::Source::server), text);
}

void LiveValidator::deliver(const std::vector<SQLDiagnostic>& diagnostics, const QString& text) {
    Q_ASSERT(QThread::currentThread() == thread()); // main thread only
    Q_EMIT diagnosticsChecked(diagnostics, text);
}

} // namespace orvek
