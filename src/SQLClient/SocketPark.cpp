#include "SQLClient/SocketPark.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvek {

namespace {

// Makes `to` a copy of `from`, keeping the close-on-exec flag `to` had; retried when a signal (the
// wake signal among them) interrupts it.
bool replaceDescriptor(int from, int to, bool closeOnExec) {
    for (;;) {
        if (::dup3(from, to, closeOnExec ? O_CLOEXEC : 0) >= 0) return true;
        if (errno != EINTR) return false;
    }
}

// Makes the stand-in refuse writes as a socket whose peer reads nothing does: its send queue is
// filled (a few kilobytes) and its peer never reads, so a library that was about to write (the rest
// of a long request) waits rather than handing bytes to the stand-in, which would lose them.
void fillSendQueue(int standIn) {
    const int small = 4096;
    (void)::setsockopt(standIn, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    static constexpr char filler[1024] = {};
    while (::send(standIn, filler, sizeof filler, MSG_NOSIGNAL | MSG_DONTWAIT) > 0) {
    }
}

} // namespace

SocketPark::~SocketPark() {
    restore();
}

bool SocketPark::park(int socket) {
    std::lock_guard guard(m_lock);
    if (socket < 0 || m_saved >= 0) return false;
    const int flags = ::fcntl(socket, F_GETFD);
    if (flags < 0) return false;
    const int saved = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
    if (saved < 0) return false;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
        ::close(saved);
        return false;
    }
    fillSendQueue(ends[0]);
    const bool closeOnExec = (flags & FD_CLOEXEC) != 0;
    if (!replaceDescriptor(ends[0], socket, closeOnExec)) {
        ::close(ends[0]);
        ::close(ends[1]);
        ::close(saved);
        return false;
    }
    ::close(ends[0]);
    m_socket = socket;
    m_saved = saved;
    m_peer = ends[1];
    m_closeOnExec = closeOnExec;
    return true;
}

void SocketPark::restore() {
    std::lock_guard guard(m_lock);
    restoreLocked();
}

void SocketPark::restoreLocked() {
    if (m_saved < 0) return;
    // Should the descriptor not take the socket back, the stand-in stays: the library then reads
    // nothing more and the cancel time-out closes the session, as for a server that went silent.
    (void)replaceDescriptor(m_saved, m_socket, m_closeOnExec);
    ::close(m_saved);
    ::close(m_peer);
    m_socket = m_saved = m_peer = -1;
}

bool SocketPark::parked() const {
    std::lock_guard guard(m_lock);
    return m_saved >= 0;
}

} // namespace orvek
