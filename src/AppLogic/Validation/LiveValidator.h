#pragma once
// Checks a query tab's text on the server while the user types: debounces edits, skips checks that
// cannot help, and delivers the diagnostics together with the text they belong to (the owner drops
// those of an older text). Main thread only.

#include "AppLogic/Validation/ParseCheck.h"
#include "SQLKit/Diagnostics/SQLDiagnostic.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace orvek {

class LiveValidator : public QObject {
    Q_OBJECT
public:
    // Yields what to check against, or nothing when the tab cannot be checked now.
    using Checker = std::function<std::shared_ptr<ParseChecking>()>;

    static constexpr qsizetype maxLength = 262144;

    LiveValidator(std::chrono::milliseconds debounce, Checker checker, QObject* parent = nullptr);
    ~LiveValidator() override;

    void textChanged(const QString& text);
    // Checks at once, without debounce or length limit; nothing when the checker yields nothing.
    // Pending until it returns: cancel, a newer check or the validator's end stop it.
    QCoro::Task<std::optional<ParseCheckResult>> checkNow(QString text);
    // Cancels the pending check (at the server too, when it is under way there) and forgets the
    // last checked text.
    void cancel();

    bool hasPendingCheck() const { return m_pending.has_value(); }
    // A checkNow (the Parse command) is under way: the tab's Cancel has something to stop.
    bool isCheckingNow() const { return m_checkingNow > 0; }

Q_SIGNALS:
    // A check of `text` came back with these server diagnostics (none: the text is fine).
    void diagnosticsChecked(const std::vector<SQLDiagnostic>& diagnostics, const QString& text);

private:
    QCoro::Task<> debounced(quint64 generation, std::shared_ptr<ParseChecking> checking, QString text,
                            std::stop_token token);
    void cancelPending();
    void settle(const ParseCheckResult& result, const QString& text);
    void deliver(const std::vector<SQLDiagnostic>& diagnostics, const QString& text);

    std::chrono::milliseconds m_debounce;
    Checker m_checker;
    std::optional<std::stop_source> m_pending;
    quint64 m_generation = 0;
    std::optional<QString> m_lastChecked;
    int m_checkingNow = 0;
};

} // namespace orvek
