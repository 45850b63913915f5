/*
 * Keeps, for each session handle, the errors, stop flags and cancel state of its batch, and feeds
 * them from the library's process-wide error and message handlers. beginQuery arms a slot and
 * endQuery disarms it; in between, the interrupt check turns a cancel or an expired time-out into
 * a flag, and errorHandler answers the time-out report that follows by having the library send the
 * attention. Once that is sent, a grace period runs before the wait is given up. Reports that
 * match no registered handle go to a slot of the calling thread, which is how a failed open is
 * read. One mutex guards the slots, and sinks and idle hooks are called after it is released.
 */
#include "SQLClient/FreeTDSHandlers.h"

#include "SQLClient/SocketPark.h"

#include <sybdb.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <unordered_map>

using namespace Qt::Literals::StringLiterals;

namespace orvek::FreeTDSHandlers {

namespace {

struct State {
    std::mutex lock; // guards slots
    std::unordered_map<DbProcess*, ErrorSlot> slots;
};

// The reports of the open running on this thread (the library calls the handlers on the thread
// that called it).
thread_local ErrorSlot threadLoginSlot;

State& state() {
    static State* instance = new State; // lives for the process: handlers may run at exit
    return *instance;
}

// The slot a report for `handle` belongs to; the login slot when the handle has none.
ErrorSlot& slotFor(State& s, DbProcess* handle) {
    // Call with the lock held and drop the reference before releasing it, since removeSlot may
    // erase the entry at any time after that.
    if (handle) {
        auto it = s.slots.find(handle);
        if (it != s.slots.end()) return it->second;
    }
    return threadLoginSlot;
}

extern "C" int errorCallback(DBPROCESS* dbproc, int severity, int dberr, int oserr, char* dberrstr,
                             char* oserrstr) {
    return errorHandler(dbproc, severity, dberr, oserr, dberrstr, oserrstr);
}

extern "C" int messageCallback(DBPROCESS* dbproc, DBINT msgno, int msgstate, int severity, char* msgtext,
                               char* srvname, char* procname, int line) {
    return messageHandler(dbproc, msgno, msgstate, severity, msgtext, srvname, procname, line);
}

} // namespace

// Nanoseconds on a clock that also counts the time the machine is suspended, so a query time-out
// and the attention grace go on running through a sleep.
std::int64_t bootTimeNow() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void install() {
    dberrhandle(errorCallback);
    dbmsghandle(messageCallback);
}

// Replaces whatever slot the handle had, so a reused handle address inherits nothing from an
// earlier session.
void registerSlot(DbProcess* handle, std::optional<int> timeout, std::shared_ptr<CancelGeneration> cancels) {
    State& s = state();
    std::lock_guard guard(s.lock);
    ErrorSlot slot;
    slot.timeout = timeout;
    // Cancels counted before now belong to earlier work. The count is read here because the next
    // statement moves the pointer away.
    slot.startGeneration = cancels ? cancels->count() : 0;
    slot.cancels = std::move(cancels);
    slot.park = std::make_shared<SocketPark>();
    s.slots[handle] = std::move(slot);
}

// Clears what the last batch left and starts the clock. False means a cancel overtook the batch:
// with `generation` 3 and a count already at 4, the slot is marked cancelled. The sink and the
// start time are set even then, and stay until endQuery clears them.
bool beginQuery(DbProcess* handle, std::int64_t generation, MessageSink sink) {
    State& s = state();
    std::lock_guard guard(s.lock);
    ErrorSlot& slot = s.slots[handle];
    slot.serverError.reset();
    slot.clientError.reset();
    slot.cancelled = false;
    slot.timedOut = false;
    slot.overlong = false;
    slot.interruptWanted = false;
    slot.attentionSent.reset();
    slot.gaveUpOnAttention = false;
    slot.stopText.reset();
    slot.startGeneration = generation;
    slot.queryStart = bootTimeNow();
    slot.sink = std::move(sink);
    // Without a shared counter a negative generation stands for a cancelled batch; the interrupt
    // check uses the same convention.
    const bool cancelledBefore = slot.cancels ? generation < slot.cancels->count() : generation < 0;
    if (cancelledBefore) slot.cancelled = true;
    return !cancelledBefore;
}

// Ends the time-out and stop checks by clearing the start time, but leaves the errors and stop
// flags in place, so take() can still report how the batch ended.
void endQuery(DbProcess* handle) {
    MessageSink dropped; // destroyed after the lock is released
    std::shared_ptr<SocketPark> park;
    {
        State& s = state();
        std::lock_guard guard(s.lock);
        auto it = s.slots.find(handle);
        if (it == s.slots.end()) return;
        dropped = std::move(it->second.sink);
        it->second.sink = {};
        it->second.idleHook = {};
        it->second.queryStart.reset();
        park = it->second.park;
    }
    // Without a batch under way nothing parks the socket again; one parked as the batch ended (a
    // cancel that came after its last read) goes back before the library writes the next one.
    if (park) park->restore();
}

// Hands out a copy and clears only the two errors in the slot. A second call therefore still shows
// cancelled, timedOut and overlong, which last until beginQuery. An unknown handle gives an empty
// slot.
ErrorSlot take(DbProcess* handle) {
    State& s = state();
    std::lock_guard guard(s.lock);
    auto it = s.slots.find(handle);
    if (it == s.slots.end()) return {};
    ErrorSlot copy = it->second;
    it->second.serverError.reset();
    it->second.clientError.reset();
    return copy;
}

// Needed before an open, because only the first error is kept: one left from an earlier open on
// this thread would hide the new one.
void resetLoginSlot() {
    threadLoginSlot = {};
}

// Must run on the thread that made the open; any other thread would see its own, unrelated slot.
ErrorSlot takeLoginSlot() {
    return std::exchange(threadLoginSlot, {});
}

int shouldInterrupt(DbProcess* handle) {
    return shouldInterruptAt(handle, bootTimeNow());
}

// Answers 1 once for each reason to break off a wait, and 0 to go on waiting. The order matters: a
// sent attention comes first, then an interrupt asked for by parkForOverlongAnswer, and only then
// the new reasons, cancel before time-out.
int shouldInterruptAt(DbProcess* handle, std::int64_t now) {
    if (!handle) return 0;
    State& s = state();
    std::lock_guard guard(s.lock);
    auto it = s.slots.find(handle);
    if (it == s.slots.end()) return 0;
    ErrorSlot& slot = it->second;
    if (slot.attentionSent) {
        // A server that does not acknowledge the attention is given up on once the grace is over.
        if (slot.gaveUpOnAttention || now - *slot.attentionSent < slot.attentionGrace) return 0;
        slot.gaveUpOnAttention = true;
        return 1;
    }
    // Tested before the stop flags, since an overlong answer has its flag set already and would
    // otherwise never interrupt the wait.
    if (slot.interruptWanted) {
        slot.interruptWanted = false;
        return 1;
    }
    if (slot.cancelled || slot.timedOut || slot.overlong) return 0;
    const bool cancelRequested =
        slot.cancels ? slot.startGeneration < slot.cancels->count() : slot.startGeneration < 0;
    if (cancelRequested) {
        slot.cancelled = true;
        return 1;
    }
    // With a time-out of 30 and a start at 100 s, the first check at or after 130 s stops the
    // batch. No time-out means no limit. The product is formed in 64 bits because 30 s in
    // nanoseconds already exceeds an int.
    if (slot.timeout && slot.queryStart &&
        now - *slot.queryStart >= std::int64_t(*slot.timeout) * 1'000'000'000) {
        slot.timedOut = true;
        return 1;
    }
    return 0;
}

bool peekStopped(DbProcess* handle) {
    State& s = state();
    std::lock_guard guard(s.lock);
    auto it = s.slots.find(handle);
    return it != s.slots.end() && (it->second.cancelled || it->second.timedOut || it->second.overlong);
}

bool peekServerError(DbProcess* handle) {
    State& s = state();
    std::lock_guard guard(s.lock);
    auto it = s.slots.find(handle);
    return it != s.slots.end() && it->second.serverError.has_value();
}

// The slot is moved into a local declared before the guard, so its sink and hook are destroyed
// after the lock is released and their destructors may call back in here.
void removeSlot(DbProcess* handle) {
    ErrorSlot dropped;
    State& s = state();
    std::lock_guard guard(s.lock);
    auto it = s.slots.find(handle);
    if (it == s.slots.end()) return;
    dropped = std::move(it->second);
    s.slots.erase(it);
    if (dropped.park) dropped.park->restore();
}

void setIdleHook(DbProcess* handle, std::function<void()> hook) {
    std::function<void()> dropped; // destroyed after the lock is released
    State& s = state();
    std::lock_guard guard(s.lock);
    auto it = s.slots.find(handle);
    if (it == s.slots.end()) return;
    dropped = std::exchange(it->second.idleHook, std::move(hook));
}

// Runs a copy without the lock, which is not recursive: the hook may call the functions here, and
// even replace itself, while it runs.
void runIdleHook(DbProcess* handle) {
    std::function<void()> hook;
    {
        State& s = state();
        std::lock_guard guard(s.lock);
        auto it = s.slots.find(handle);
        if (it == s.slots.end() || !it->second.idleHook) return;
        hook = it->second.idleHook;
    }
    hook();
}

// Only the first time counts, so repeated calls can't stretch the grace period.
void noteAttentionSent(DbProcess* handle) {
    State& s = state();
    std::lock_guard guard(s.lock);
    auto it = s.slots.find(handle);
    if (it != s.slots.end() && !it->second.attentionSent) it->second.attentionSent = bootTimeNow();
}

// A negative grace becomes 0, which gives up at the first check after the attention.
void setAttentionGrace(DbProcess* handle, std::chrono::nanoseconds grace) {
    State& s = state();
    std::lock_guard guard(s.lock);
    auto it = s.slots.find(handle);
    if (it != s.slots.end()) it->second.attentionGrace = std::max<std::int64_t>(0, grace.count());
}

namespace {

// Whether nothing has stopped the slot's batch yet.
bool unstopped(const ErrorSlot& slot) {
    return slot.queryStart && !slot.cancelled && !slot.timedOut && !slot.overlong && !slot.attentionSent;
}

} // namespace

// Acts on a cancel that no interrupt check has picked up yet. When the socket is parked the slot
// stays unmarked, so that the next check finds the cancel itself, marks it and interrupts the
// wait.
UnnoticedStop parkForUnnoticedCancel(DbProcess* handle, int socket) {
    State& s = state();
    std::lock_guard guard(s.lock);
    auto it = s.slots.find(handle);
    if (it == s.slots.end()) return UnnoticedStop::none;
    ErrorSlot& slot = it->second;
    if (!unstopped(slot) || !slot.cancels || slot.startGeneration >= slot.cancels->count() ||
        (slot.park && slot.park->parked()))
        return UnnoticedStop::none;
    // Parked under the lock: whatever marks the slot stopped takes it too, and then puts the socket
    // back before the library writes, so no park can come after the library was told to send.
    if (slot.park && slot.park->park(socket)) return UnnoticedStop::parked;
    // With the attention noted as sent and given up on, the interrupt check answers 0 from here on
    // and errorHandler no longer asks the library to send one.
    slot.cancelled = true;
    slot.attentionSent = bootTimeNow();
    slot.gaveUpOnAttention = true;
    slot.stopText = u"The cancel could not be passed to the server on this connection, so the connection "
                    u"was closed to stop the run. The next run reconnects."_s;
    return UnnoticedStop::failed;
}

// Stops a batch whose answer is too long, with `text` as the error if the socket could be parked
// and `closedText` if not. It overwrites a client error reported earlier.
UnnoticedStop parkForOverlongAnswer(DbProcess* handle, int socket, const QString& text,
                                    const QString& closedText) {
    State& s = state();
    std::lock_guard guard(s.lock);
    auto it = s.slots.find(handle);
    if (it == s.slots.end()) return UnnoticedStop::none;
    ErrorSlot& slot = it->second;
    if (!unstopped(slot) || (slot.park && slot.park->parked())) return UnnoticedStop::none;
    slot.overlong = true;
    slot.clientError = text;
    if (slot.park && slot.park->park(socket)) {
        slot.interruptWanted = true;
        return UnnoticedStop::parked;
    }
    slot.attentionSent = bootTimeNow();
    slot.gaveUpOnAttention = true;
    slot.clientError = closedText;
    return UnnoticedStop::failed;
}

// The shared pointer keeps the park alive if the slot is removed between the unlock and the call.
void restoreSocket(DbProcess* handle) {
    std::shared_ptr<SocketPark> park;
    {
        State& s = state();
        std::lock_guard guard(s.lock);
        auto it = s.slots.find(handle);
        if (it == s.slots.end()) return;
        park = it->second.park;
    }
    if (park) park->restore();
}

bool socketParked(DbProcess* handle) {
    State& s = state();
    std::lock_guard guard(s.lock);
    auto it = s.slots.find(handle);
    return it != s.slots.end() && it->second.park && it->second.park->parked();
}

// True once per batch at most, and only for one that is running and already marked as stopped;
// callers can use the answer to act a single time.
bool giveUpOnStop(DbProcess* handle, std::optional<QString> why) {
    State& s = state();
    std::lock_guard guard(s.lock);
    auto it = s.slots.find(handle);
    if (it == s.slots.end()) return false;
    ErrorSlot& slot = it->second;
    if (!slot.queryStart || !(slot.cancelled || slot.timedOut || slot.overlong) || slot.gaveUpOnAttention)
        return false;
    slot.gaveUpOnAttention = true;
    if (why) {
        // Copied before `why` is moved from below. An overlong batch already has an error text,
        // which the reason replaces; otherwise an earlier error stays.
        if (slot.overlong) slot.clientError = why;
        slot.stopText = std::move(why);
    }
    if (!slot.clientError) slot.clientError = u"The server did not acknowledge the cancel"_s;
    return true;
}

// Catches a cancel that arrived when no interrupt check ran any more, such as after the last wait.
// True only for the call that sets the flag.
bool markCancelledIfRequested(DbProcess* handle) {
    State& s = state();
    std::lock_guard guard(s.lock);
    auto it = s.slots.find(handle);
    if (it == s.slots.end()) return false;
    ErrorSlot& slot = it->second;
    if (slot.cancelled || !slot.cancels || slot.startGeneration >= slot.cancels->count()) return false;
    slot.cancelled = true;
    return true;
}

CancelWatch cancelWatch(DbProcess* handle) {
    State& s = state();
    std::lock_guard guard(s.lock);
    auto it = s.slots.find(handle);
    if (it == s.slots.end()) return {};
    return {it->second.cancels, it->second.startGeneration};
}

// INT_TIMEOUT is answered once per batch, for the first time-out report after a stop; everything
// else is recorded and ends in INT_CANCEL. Only the first client error is kept, as later ones tend
// to be consequences of it.
int errorHandler(DbProcess* handle, int, int dberr, int, const char* dberrstr, const char* oserrstr) {
    if (dberr == SYBETIME && handle) {
        // The interrupt check stopped a wait. The first time, the library is asked to send the
        // attention and read on: the server ends the batch with an acknowledgement and the session,
        // with its open transaction, stays. Answering INT_CANCEL here would close the connection.
        State& s = state();
        std::lock_guard guard(s.lock);
        auto it = s.slots.find(handle);
        if (it != s.slots.end() && (it->second.cancelled || it->second.timedOut || it->second.overlong) &&
            !it->second.attentionSent) {
            it->second.attentionSent = bootTimeNow();
            return INT_TIMEOUT;
        }
        // Set before the general text below is stored, so a second time-out is reported as a
        // missing acknowledgement instead of the library's own wording.
        if (it != s.slots.end() && it->second.attentionSent && !it->second.clientError)
            it->second.clientError = QStringLiteral("The server did not acknowledge the cancel");
    }
    QString text = dberrstr && *dberrstr ? QString::fromUtf8(dberrstr)
                                         : QStringLiteral("db-lib error ") + QString::number(dberr);
    // The library passes the text of errno 0 ("Success") when there was no system error.
    if (oserrstr && *oserrstr && std::strcmp(oserrstr, std::strerror(0)) != 0)
        text += QStringLiteral(" (") + QString::fromUtf8(oserrstr) + QStringLiteral(")");
    {
        State& s = state();
        std::lock_guard guard(s.lock);
        ErrorSlot& slot = slotFor(s, handle);
        if (!slot.clientError) slot.clientError = std::move(text);
    }
    return INT_CANCEL;
}

int messageHandler(DbProcess* handle, int msgno, int, int severity, const char* msgtext, const char*,
                   const char*, int line) {
    const QString text = msgtext ? QString::fromUtf8(msgtext) : QString();
    MessageSink sink;
    {
        State& s = state();
        std::lock_guard guard(s.lock);
        ErrorSlot& slot = slotFor(s, handle);
        // Severities up to 10 are informational, so a PRINT at 0 reaches the sink but never counts
        // as an error. Of several errors the first is kept.
        if (severity > 10 && !slot.serverError) slot.serverError = ServerErrorInfo{msgno, severity, text};
        sink = slot.sink;
    }
    // Called without the lock, on a copy, so a slow sink holds up no other session and may use the
    // functions here.
    if (sink) sink(msgno, severity, line, text);
    return 0;
}

} // namespace orvek::FreeTDSHandlers
