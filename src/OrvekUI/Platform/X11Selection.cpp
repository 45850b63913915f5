/*
 * Reads the text of an X11 selection over a connection opened for that one read, so it shares no
 * state with Qt's own connection. The entry function connects and hands over to a reader, which
 * makes an unmapped window, interns its atoms, checks that the selection has an owner, asks which
 * formats it offers and then converts to the best text one. Both requests go through the same
 * conversion: ask, wait for the notify, take the property, and collect increments when the owner
 * announces them. Each failure ends the read with a fault, except a refused list of formats.
 */
#include "OrvekUI/Platform/X11Selection.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace orvek::X11Selection {

namespace {

using Clock = std::chrono::steady_clock;

// xcb allocates replies and events with malloc and leaves them to the caller, so they must go back
// through free, not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, FreeDeleter>;

// How often a wait looks at the stop flag.
constexpr std::chrono::milliseconds stopCheck{20};

// The formats taken as text, best first, with whether their bytes are UTF-8 (else Latin-1).
struct TextTarget {
    const char* name;
    bool utf8;
};
// The order is the preference, and index 0 is also the one format asked for when the owner names
// none. Atoms are kept under the same indexes, so an entry added here is interned and considered
// without further changes.
constexpr std::array<TextTarget, 4> textTargets{{
    {"UTF8_STRING", true},
    {"text/plain;charset=utf-8", true},
    {"STRING", false},
    {"text/plain", true},
}};

class Reader {
public:
    Reader(xcb_connection_t* connection, int screen, const Request& request, const std::atomic<bool>& stop)
        : m_c(connection)
        , m_screen(screen)
        , m_request(request)
        , m_stop(stop) {}

    std::expected<Taken, Fault> run() {
        const xcb_setup_t* setup = xcb_get_setup(m_c);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
        // With two screens, number 1 takes one step and leaves one remaining; number 2 takes two
        // steps, leaves none and ends as noDisplay.
        for (int i = 0; i < m_screen && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (!screens.rem) return std::unexpected(Fault::noDisplay);
        m_window = xcb_generate_id(m_c);
        // Unmapped and input-only: a requestor window, told of changes to its properties (the
        // increments of a large answer come as new values of one).
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screens.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        if (!internAtoms()) return std::unexpected(Fault::noDisplay);

        Owned<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, m_selection), nullptr));
        if (!owner) return std::unexpected(Fault::noDisplay);
        // Asked before any conversion so that an empty selection is told apart as noOwner; a
        // conversion without an owner would come back as a plain refusal.
        if (owner->owner == XCB_NONE) return std::unexpected(Fault::noOwner);

        Taken taken;
        std::vector<xcb_atom_t> offered;
        auto targets = convert(m_targets);
        // A refusal here is not final: the list stays empty and the choice below falls back to the
        // first text format. Other faults, such as a stop or a timeout, end the read.
        if (!targets && targets.error() != Fault::noText) return std::unexpected(targets.error());
        if (targets && (targets->type == XCB_ATOM_ATOM || targets->type == m_targets)) {
            const auto* atoms = reinterpret_cast<const xcb_atom_t*>(targets->bytes.constData());
            // The bytes are an array of 32-bit atoms: 12 bytes give 3 formats.
            offered.assign(atoms, atoms + targets->bytes.size() / sizeof(xcb_atom_t));
            taken.targets = names(offered);
        }
        // An owner that names no formats may still give text when asked for it.
        std::optional<std::size_t> chosen;
        // If the owner offers only STRING and text/plain, index 2 is chosen and the bytes are read
        // as Latin-1. A non-empty list with none of the four formats leads to noText.
        for (std::size_t i = 0; i < textTargets.size() && !chosen; ++i)
            if (offered.empty() ? i == 0 : std::ranges::find(offered, m_text[i]) != offered.end()) chosen = i;
        if (!chosen) return std::unexpected(Fault::noText);
        auto text = convert(m_text[*chosen]);
        if (!text) return std::unexpected(text.error());
        taken.text =
            textTargets[*chosen].utf8 ? QString::fromUtf8(text->bytes) : QString::fromLatin1(text->bytes);
        return taken;
    }

    ~Reader() {
        // The window goes while the connection is still open, since the reader is a temporary that
        // dies before the connection's owner does.
        if (m_window != XCB_NONE) xcb_destroy_window(m_c, m_window);
    }

private:
    struct Property {
        xcb_atom_t type = XCB_NONE;
        QByteArray bytes;
    };

    // Sends every request before waiting for a reply, so all the names cost about one round trip
    // instead of one each.
    bool internAtoms() {
        std::vector<xcb_intern_atom_cookie_t> cookies;
        const auto ask = [&](const char* name) {
            cookies.push_back(xcb_intern_atom(m_c, 0, static_cast<uint16_t>(std::strlen(name)), name));
        };
        ask(m_request.selection.constData());
        ask("TARGETS");
        ask("INCR");
        ask("ORVEK_SELECTION"); // where owners put their answers to this reader
        for (const TextTarget& t : textTargets)
            ask(t.name);
        std::vector<xcb_atom_t> atoms;
        for (xcb_intern_atom_cookie_t cookie : cookies) {
            Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_c, cookie, nullptr));
            if (!reply) return false;
            atoms.push_back(reply->atom);
        }
        // Positions follow the order of the requests above: four fixed names, then the text
        // formats from index 4. A name inserted there shifts everything after it.
        m_selection = atoms[0];
        m_targets = atoms[1];
        m_incr = atoms[2];
        m_property = atoms[3];
        std::copy_n(atoms.begin() + 4, textTargets.size(), m_text.begin());
        return true;
    }

    // Batched like the interning. An atom whose name can't be had is left out, so the result may
    // be shorter than the input and must not be matched to it by position.
    QList<QByteArray> names(const std::vector<xcb_atom_t>& atoms) {
        std::vector<xcb_get_atom_name_cookie_t> cookies;
        for (xcb_atom_t atom : atoms)
            cookies.push_back(xcb_get_atom_name(m_c, atom));
        QList<QByteArray> out;
        for (xcb_get_atom_name_cookie_t cookie : cookies) {
            Owned<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(m_c, cookie, nullptr));
            if (reply)
                out.append(QByteArray(xcb_get_atom_name_name(reply.get()),
                                      xcb_get_atom_name_name_length(reply.get())));
        }
        return out;
    }

    // The next event that `matches`, the others let go; each wait is bounded anew.
    template <typename Matches>
    std::expected<Owned<xcb_generic_event_t>, Fault> await(Matches matches) {
        const Clock::time_point deadline = Clock::now() + m_request.answerWithin;
        const int fd = xcb_get_file_descriptor(m_c);
        for (;;) {
            // The queue is emptied before sleeping because xcb may have read events from the
            // socket while fetching a reply; polling the descriptor alone would not wake for
            // those.
            while (xcb_generic_event_t* raw = xcb_poll_for_event(m_c)) {
                Owned<xcb_generic_event_t> event(raw);
                if (matches(*event)) return event;
            }
            if (xcb_connection_has_error(m_c)) return std::unexpected(Fault::noDisplay);
            if (m_stop.load(std::memory_order_relaxed)) return std::unexpected(Fault::stopped);
            // Rounded up so that a remaining 0.4 ms counts as 1 ms rather than as expired. The
            // sleep is then the smaller of this and the stop interval: 5000 ms left sleeps at most
            // 20, 7 left at most 7.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return std::unexpected(Fault::noAnswer);
            pollfd waiting{fd, POLLIN, 0};
            ::poll(&waiting, 1, static_cast<int>(std::min(left, stopCheck).count()));
        }
    }

    // The property's whole value, deleted from the window as it is read: the deletion is what tells
    // an owner sending increments to send the next.
    std::optional<Property> take() {
        // The length is counted in 4-byte units and set very high because the server deletes the
        // property only when the read reaches its end.
        Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1FFFFFFF),
            nullptr));
        if (!reply) return std::nullopt;
        Property p;
        p.type = reply->type;
        p.bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                             xcb_get_property_value_length(reply.get()));
        return p;
    }

    // The selection converted to `target`; noText when the owner refuses it.
    std::expected<Property, Fault> convert(xcb_atom_t target) {
        // Clears what an earlier conversion may have left, so that an old value can't pass for
        // this answer.
        xcb_delete_property(m_c, m_window, m_property);
        xcb_convert_selection(m_c, m_window, m_selection, target, m_property, XCB_CURRENT_TIME);
        // Waiting only reads from the connection, so the buffered requests must be pushed out
        // first or the owner would never see them.
        xcb_flush(m_c);
        auto notified = await([&](const xcb_generic_event_t& e) {
            // The top bit marks an event sent by another client, as selection answers are: 159
            // masked gives 31, the notify's code.
            if ((e.response_type & 0x7F) != XCB_SELECTION_NOTIFY) return false;
            const auto& n = reinterpret_cast<const xcb_selection_notify_event_t&>(e);
            return n.requestor == m_window && n.selection == m_selection && n.target == target;
        });
        if (!notified) return std::unexpected(notified.error());
        if (reinterpret_cast<const xcb_selection_notify_event_t&>(**notified).property == XCB_NONE)
            return std::unexpected(Fault::noText);
        std::optional<Property> first = take();
        if (!first) return std::unexpected(Fault::noText);
        // Taking the announcement has also deleted it, which tells the owner to begin with the
        // first increment.
        if (first->type != m_incr) return *first;
        // In increments: each a new value of the property, the last an empty one. The owner's
        // first word is a lower bound on the size.
        Property whole;
        if (first->bytes.size() >= 4) {
            uint32_t atLeast = 0;
            std::memcpy(&atLeast, first->bytes.constData(), sizeof atLeast);
            // Only a reservation, capped at 1 GiB because the figure comes from the other program;
            // the appended pieces decide the real size.
            whole.bytes.reserve(std::min<qsizetype>(atLeast, qsizetype(1) << 30));
        }
        for (;;) {
            auto changed = await([&](const xcb_generic_event_t& e) {
                if ((e.response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
                const auto& n = reinterpret_cast<const xcb_property_notify_event_t&>(e);
                // The state matters because each take deletes the property and so raises an event
                // of its own, which must not count as a new piece.
                return n.window == m_window && n.atom == m_property && n.state == XCB_PROPERTY_NEW_VALUE;
            });
            if (!changed) return std::unexpected(changed.error());
            std::optional<Property> piece = take();
            if (!piece) return std::unexpected(Fault::noText);
            if (piece->bytes.isEmpty()) break;
            // The type comes from the pieces, as the first property's type only announced the
            // increments.
            whole.type = piece->type;
            whole.bytes.append(piece->bytes);
        }
        return whole;
    }

    xcb_connection_t* m_c;
    int m_screen;
    // Both references are borrowed and must outlive the reader, which holds because the read
    // finishes within the call that passed them.
    const Request& m_request;
    const std::atomic<bool>& m_stop;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_selection = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
    xcb_atom_t m_property = XCB_NONE;
    std::array<xcb_atom_t, textTargets.size()> m_text{};
};

} // namespace

std::expected<Taken, Fault> read(const Request& request, const std::atomic<bool>& stop) {
    int screen = 0;
    // xcb_connect returns an object even when it fails, so the error is asked for separately and
    // the object is disconnected either way. An empty display name becomes null, which makes xcb
    // use DISPLAY.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(request.display.isEmpty() ? nullptr : request.display.constData(), &screen),
        &xcb_disconnect);
    if (!connection || xcb_connection_has_error(connection.get())) return std::unexpected(Fault::noDisplay);
    return Reader(connection.get(), screen, request, stop).run();
}

} // namespace orvek::X11Selection
