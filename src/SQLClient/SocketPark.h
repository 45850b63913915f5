#pragma once
// Holds a session's socket aside for a moment, in place of which the library finds a quiet stand-in.
// An encrypted session's attention can only go out through the library's own TLS layer, from the
// session's thread, and the library sends it only when its interrupt check asks; a library kept busy
// by an answer that never pauses never waits for the socket, so it never asks. Parked, its next wait
// finds nothing to read and is woken (by the wake signal, or at the latest by its one-second poll)
// into the interrupt check, which puts the socket back before the library writes: the byte stream
// under the TLS layer is never touched, since nothing is read from the socket while it is aside.
//
// The stand-in is one end of a socket pair whose other end the park keeps open and never reads:
// reading it finds nothing (never the end of the stream) and writing it waits, so the library
// neither closes it, nor reports an error, nor loses what it was about to send.

#include <mutex>

namespace orvek {

class SocketPark {
public:
    SocketPark() = default;
    ~SocketPark();
    SocketPark(const SocketPark&) = delete;
    SocketPark& operator=(const SocketPark&) = delete;

    // Puts the stand-in under `socket`'s descriptor; false when it is parked already or could not be.
    bool park(int socket);
    // Puts the socket back under its descriptor, when parked. Any thread.
    void restore();
    bool parked() const;

private:
    void restoreLocked();

    mutable std::mutex m_lock;
    int m_socket = -1; // the descriptor the library reads, while parked
    int m_saved = -1;  // the session's socket, held under another descriptor while parked
    int m_peer = -1;   // the stand-in's other end
    bool m_closeOnExec = false;
};

} // namespace orvek
