#pragma once
// The library's process-wide message and error callbacks, the per-session slots they write into, the
// login slot of each thread, the slots lock and the interrupt check that turns a cancel or an elapsed
// query time-out into an interrupt. The slots lock is the only lock of the slots (a cancel counter is
// read without one); a slot's socket park has a lock of its own, taken only after it or alone. No
// library call and no sink call is made while the slots lock is held.

#include "SQLClient/CancelGeneration.h"

#include <QString>

#include <chrono>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct tds_dblib_dbprocess;

namespace orvek {

using DbProcess = tds_dblib_dbprocess;
class SocketPark;

struct ServerErrorInfo {
    int number = 0;
    int severity = 0;
    QString message;
    bool operator==(const ServerErrorInfo&) const = default;
};

using MessageSink = std::function<void(int number, int severity, int line, const QString& text)>;

// What is known about one session's current batch.
struct ErrorSlot {
    std::optional<ServerErrorInfo> serverError; // first message of severity 11 or more
    std::optional<QString> clientError;         // first library error
    std::optional<int> timeout;                 // seconds
    std::optional<std::int64_t> queryStart;     // boot-time clock, nanoseconds
    std::shared_ptr<CancelGeneration> cancels;
    std::int64_t startGeneration = 0;
    bool cancelled = false;
    bool timedOut = false;
    // When the attention of a cancel or a time-out went out (boot-time clock, nanoseconds); the
    // session is kept while the server acknowledges it within `attentionGrace`.
    std::optional<std::int64_t> attentionSent;
    std::int64_t attentionGrace = 5'000'000'000;
    bool gaveUpOnAttention = false;
    // Why the session was closed to end a stopped batch, when it was not the cancel time-out.
    std::optional<QString> stopText;
    // The batch was stopped because the server sent more than a stream takes without ending a row.
    bool overlong = false;
    // A stop the interrupt check is to ask the library for once (the library then sends the
    // attention itself): an overlong answer on an encrypted session.
    bool interruptWanted = false;
    // Where the session's socket is held aside while the library is driven into its interrupt check
    // (an encrypted session's stop); made with the slot.
    std::shared_ptr<SocketPark> park;
    MessageSink sink;
    // Run on the session's thread whenever the library has waited a while for the server (or was
    // woken): a stream hands over the rows it holds there.
    std::function<void()> idleHook;
};

namespace FreeTDSHandlers {

// Nanoseconds of a monotonic clock that keeps counting while the computer sleeps. The library's
// query time-out and the attention's grace are algorithm deadlines on the session's own thread,
// where the window's time source does not reach: they are counted on this clock.
std::int64_t bootTimeNow();

// Installs the error and message handlers in the library (after a successful dbinit).
void install();

void registerSlot(DbProcess* handle, std::optional<int> timeout, std::shared_ptr<CancelGeneration> cancels);
// Arms the slot for a new batch; false when the batch was cancelled before it began.
bool beginQuery(DbProcess* handle, std::int64_t generation, MessageSink sink = {});
void endQuery(DbProcess* handle);
// A copy of the slot (empty when none); the stored slot's errors are cleared.
ErrorSlot take(DbProcess* handle);
// The login slot gathers the reports of a handle that has no slot yet: those of an open, which the
// library makes on the opening thread. Each thread has its own, so opens run side by side.
void resetLoginSlot();
ErrorSlot takeLoginSlot();
// 1 to interrupt the command the library waits on, else 0. Asks once per batch for the stop (a
// cancel, the time-out, or an overlong answer the watchdog parked the socket for; the library then
// sends an attention and reads on for its acknowledgement), and once more when that acknowledgement
// has not come within the grace (the library then drops the session).
int shouldInterrupt(DbProcess* handle);
int shouldInterruptAt(DbProcess* handle, std::int64_t nowNanoseconds);
bool peekStopped(DbProcess* handle);
// Whether a server error has been recorded for the current query, without taking it.
bool peekServerError(DbProcess* handle);
void removeSlot(DbProcess* handle);
// Sets (or, with an empty function, clears) the slot's idle hook; `runIdleHook` calls it, outside
// the slots lock, from the library's interrupt check.
void setIdleHook(DbProcess* handle, std::function<void()> hook);
void runIdleHook(DbProcess* handle);
// Records that the attention of a stop goes out now (the runner calls dbcancel itself).
void noteAttentionSent(DbProcess* handle);
// How long an acknowledgement of the attention is waited for before the session is given up.
void setAttentionGrace(DbProcess* handle, std::chrono::nanoseconds grace);
// What became of a stop the session's thread has not acted on (the library is busy reading and asks
// neither the interrupt check nor the row check).
enum class UnnoticedStop {
    none,   // nothing to do: no such stop, or something has stopped the batch already
    parked, // the socket is parked (see SocketPark); the caller wakes the session's thread, whose
            // interrupt check stops the batch and puts the socket back before the library sends the
            // attention itself, in the session's own framing (through TLS when it is encrypted)
    failed, // the socket could not be parked: the slot is marked stopped and given up on with
            // `stopText` saying so, and the caller closes the session's socket at once
};
// For a cancel that came after the batch began when nothing has stopped the batch yet.
UnnoticedStop parkForUnnoticedCancel(DbProcess* handle, int socket);
// For a stream whose server sends more than it takes without ending a row, when nothing has stopped
// the batch yet: marks the slot `overlong`, with `text` as its client error (`closedText` when the
// socket could not be parked).
UnnoticedStop parkForOverlongAnswer(DbProcess* handle, int socket, const QString& text,
                                    const QString& closedText);
// Puts a parked socket back (nothing when none is parked); the session's thread does so before the
// library may write, and after every batch. Any thread.
void restoreSocket(DbProcess* handle);
bool socketParked(DbProcess* handle);
// When the stopped batch has not ended within the grace, or its server went on sending: marks the
// slot as given up on, with `why` (when given) as the text that tells the user so (`stopText`, and
// the client error of an overlong answer); true when it did (the caller then closes the session's
// socket).
bool giveUpOnStop(DbProcess* handle, std::optional<QString> why = std::nullopt);
// The row check of a stream: marks the slot cancelled when a cancel came after the batch began and
// nothing has marked it yet; true when it did (the caller then cancels the rest of the batch).
bool markCancelledIfRequested(DbProcess* handle);

// The cancel counter of a batch under way and the count it began at, read once so that a stream
// looks for a cancel after every row without the slots lock: only once `requested()` does it take
// the lock, through markCancelledIfRequested.
struct CancelWatch {
    std::shared_ptr<CancelGeneration> cancels; // none when the slot has no counter
    std::int64_t startGeneration = 0;
    bool requested() const { return cancels && startGeneration < cancels->count(); }
};
CancelWatch cancelWatch(DbProcess* handle);

// The library's callbacks, callable directly.
// The library's time-out report after an interrupt answers INT_TIMEOUT the first time, so the library
// sends the attention and keeps the session; after an attention it answers INT_CANCEL, which closes it.
int errorHandler(DbProcess* handle, int severity, int dberr, int oserr, const char* dberrstr,
                 const char* oserrstr);
int messageHandler(DbProcess* handle, int msgno, int msgstate, int severity, const char* msgtext,
                   const char* srvname, const char* procname, int line);

} // namespace FreeTDSHandlers

} // namespace orvek
