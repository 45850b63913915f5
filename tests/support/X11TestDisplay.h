#pragma once
// A virtual X11 display of a test's own (Xvfb on a free display) and clipboard owners on it: xclip
// with a text the test gives, or a client of the test's own that takes the clipboard and answers
// with the formats it is given, or never answers anyone who asks for it.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace orvek::test {

class X11TestDisplay {
public:
    // Whether Xvfb and xclip are installed.
    static bool available() {
        return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty();
    }

    // Starts Xvfb; name() is empty when it could not start.
    X11TestDisplay() {
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Xvfb picks a free display and writes its number to stdout once it takes clients.
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_server.waitForStarted()) return;
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead())
            number += m_server.readAllStandardOutput();
        number = number.trimmed();
        if (number.isEmpty()) return;
        m_client = xcb_connect((':' + number).constData(), nullptr);
        if (xcb_connection_has_error(m_client)) return;
        m_name = ':' + number;
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(m_client, 0, 9, "CLIPBOARD");
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_client, cookie, nullptr);
        if (reply) m_clipboard = reply->atom;
        std::free(reply);
    }
    ~X11TestDisplay() {
        endOwner();
        if (m_client) xcb_disconnect(m_client);
        if (m_server.state() == QProcess::NotRunning) return;
        m_server.terminate();
        if (!m_server.waitForFinished()) m_server.kill();
        m_server.waitForFinished();
    }
    X11TestDisplay(const X11TestDisplay&) = delete;
    X11TestDisplay& operator=(const X11TestDisplay&) = delete;

    const QByteArray& name() const { return m_name; }

    // xclip owns the clipboard with `bytes` as `target`; false when it never came to own it.
    bool ownWithXclip(const QByteArray& bytes, const QByteArray& target = "UTF8_STRING") {
        endOwner();
        const QString path = m_files.filePath(QStringLiteral("clip%1").arg(++m_made));
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return false;
        }
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_name));
        m_xclip = std::make_unique<QProcess>();
        m_xclip->setProcessEnvironment(env);
        // It tells of every request it serves.
        m_xclip->setStandardOutputFile(QProcess::nullDevice());
        m_xclip->setStandardErrorFile(QProcess::nullDevice());
        // In the foreground (-quiet) it serves until it is ended here.
        m_xclip->start(QStringLiteral("xclip"),
                       {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                        QStringLiteral("-t"), QString::fromLatin1(target), QStringLiteral("-i"), path});
        if (!m_xclip->waitForStarted()) return false;
        // It owns the clipboard once it has read the file; the display had no owner before.
        for (int i = 0; i < 20000 && owner() == XCB_NONE; ++i) {
            if (m_xclip->state() == QProcess::NotRunning) return false;
            m_xclip->waitForFinished(1);
        }
        return owner() != XCB_NONE;
    }

    // A client that takes the clipboard and never answers a request for it.
    bool ownSilently() { return takeClipboard() != XCB_NONE; }

    // A client that takes the clipboard and answers as an editor with a column selection does: the
    // formats it names (TARGETS), each of them `bytes`, in one piece.
    bool ownOffering(const QList<QByteArray>& targets, const QByteArray& bytes) {
        const xcb_window_t window = takeClipboard();
        if (window == XCB_NONE) return false;
        std::vector<xcb_atom_t> offered{atom("TARGETS")};
        for (const QByteArray& target : targets)
            offered.push_back(atom(target));
        m_answering = std::thread([this, window, offered, bytes] {
            const int fd = xcb_get_file_descriptor(m_ownClient);
            while (!m_ending.load()) {
                pollfd waiting{fd, POLLIN, 0};
                ::poll(&waiting, 1, 20);
                while (xcb_generic_event_t* event = xcb_poll_for_event(m_ownClient)) {
                    if ((event->response_type & 0x7F) == XCB_SELECTION_REQUEST)
                        answer(*reinterpret_cast<const xcb_selection_request_event_t*>(event), window,
                               offered, bytes);
                    std::free(event);
                }
            }
        });
        return true;
    }

    // The clipboard's owner now, or none.
    xcb_window_t owner() const {
        if (!m_client) return XCB_NONE;
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(m_client, xcb_get_selection_owner(m_client, m_clipboard), nullptr);
        const xcb_window_t found = reply ? reply->owner : XCB_NONE;
        std::free(reply);
        return found;
    }

    // The owner ended: nobody owns the clipboard.
    void endOwner() {
        if (m_xclip) {
            m_xclip->kill();
            m_xclip->waitForFinished();
            m_xclip.reset();
        }
        if (m_answering.joinable()) {
            m_ending.store(true);
            m_answering.join();
            m_ending.store(false);
        }
        if (m_ownClient) {
            xcb_disconnect(m_ownClient);
            m_ownClient = nullptr;
        }
        for (int i = 0; i < 20000 && m_client && owner() != XCB_NONE; ++i)
            m_server.waitForFinished(1);
    }

private:
    xcb_atom_t atom(const QByteArray& name) const {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_client, xcb_intern_atom(m_client, 0, static_cast<uint16_t>(name.size()), name.constData()),
            nullptr);
        const xcb_atom_t found = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return found;
    }

    // A window of a connection of its own made the clipboard's owner; none when it could not be.
    xcb_window_t takeClipboard() {
        endOwner();
        m_ownClient = xcb_connect(m_name.constData(), nullptr);
        if (xcb_connection_has_error(m_ownClient)) return XCB_NONE;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_ownClient)).data;
        const xcb_window_t window = xcb_generate_id(m_ownClient);
        xcb_create_window(m_ownClient, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(m_ownClient, window, m_clipboard, XCB_CURRENT_TIME);
        // Asked on the same connection, so that the server has taken the request before it answers.
        xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
            m_ownClient, xcb_get_selection_owner(m_ownClient, m_clipboard), nullptr);
        const bool owns = reply && reply->owner == window;
        std::free(reply);
        return owns ? window : XCB_NONE;
    }

    void answer(const xcb_selection_request_event_t& request, xcb_window_t window,
                const std::vector<xcb_atom_t>& offered, const QByteArray& bytes) {
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = request.property;
        if (request.owner != window) {
            notify.property = XCB_NONE;
        } else if (request.target == offered.front()) {
            xcb_change_property(m_ownClient, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                                XCB_ATOM_ATOM, 32, static_cast<uint32_t>(offered.size()), offered.data());
        } else if (std::ranges::find(offered, request.target) != offered.end()) {
            xcb_change_property(m_ownClient, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                                request.target, 8, static_cast<uint32_t>(bytes.size()), bytes.constData());
        } else {
            notify.property = XCB_NONE;
        }
        xcb_send_event(m_ownClient, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(m_ownClient);
    }

    QProcess m_server;
    QByteArray m_name;
    xcb_connection_t* m_client = nullptr;
    xcb_atom_t m_clipboard = XCB_NONE;
    QTemporaryDir m_files;
    int m_made = 0;
    std::unique_ptr<QProcess> m_xclip;
    xcb_connection_t* m_ownClient = nullptr; // the owner of the test's own
    std::thread m_answering;
    std::atomic<bool> m_ending = false;
};

} // namespace orvek::test
