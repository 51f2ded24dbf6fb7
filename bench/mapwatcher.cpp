/*
 * Listens on an X connection of its own for windows mapped under the root, and picks out the one
 * that belongs to a given process. The constructor connects, selects the events and interns the
 * atoms that the later calls compare against; if it fails, m_error is set, so isValid() comes
 * before anything else. waitForMap() takes events off the connection's queue and identifies each
 * window by asking the server for its properties. drain() takes from the same queue, so call it
 * before the program starts, not after.
 */
#include "mapwatcher.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>

namespace {

// xcb replies and events are malloc()ed and owned by the caller.
template<typename T>
using Owned = std::unique_ptr<T, decltype(&std::free)>;

// A null reply or event gives an empty owner that frees nothing, so callers can test the result
// directly.
template<typename T>
Owned<T> own(T *p)
{
    return Owned<T>(p, &std::free);
}

} // namespace

MapWatcher::MapWatcher()
{
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect() returns a connection object even when it fails, which is why the destructor
    // can disconnect without a check.
    if (xcb_connection_has_error(m_connection)) {
        m_error = QStringLiteral("cannot connect to the X display \"%1\"")
                      .arg(QString::fromLocal8Bit(qgetenv("DISPLAY")));
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // DISPLAY ":0.1" gives screenNumber 1, so one step leads to the second screen's root.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;

    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    const xcb_void_cookie_t selected =
        xcb_change_window_attributes_checked(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    // The check waits for the server, so once it passes the selection is in force and later maps
    // are reported.
    if (auto error = own(xcb_request_check(m_connection, selected))) {
        m_error = QStringLiteral("cannot watch the root window (X error %1)").arg(error->error_code);
        return;
    }
    m_pidAtom = atom("_NET_WM_PID");
    m_nameAtom = atom("_NET_WM_NAME");
    m_utf8Atom = atom("UTF8_STRING");
    m_protocolsAtom = atom("WM_PROTOCOLS");
    m_deleteAtom = atom("WM_DELETE_WINDOW");
    m_typeAtom = atom("_NET_WM_WINDOW_TYPE");
    m_normalTypeAtom = atom("_NET_WM_WINDOW_TYPE_NORMAL");
}

MapWatcher::~MapWatcher()
{
    xcb_disconnect(m_connection);
}

std::uint32_t MapWatcher::atom(const char *name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name);
    const auto reply = own(xcb_intern_atom_reply(m_connection, cookie, nullptr));
    return reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
}

std::optional<std::uint32_t> MapWatcher::ownerPid(std::uint32_t window)
{
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1);
    const auto reply = own(xcb_get_property_reply(m_connection, cookie, nullptr));
    // Length 1 asks for one 32-bit unit. A missing property comes back with format 0 and one of
    // another type with no value, so both end here; the empty result equals no pid in
    // waitForMap().
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
}

bool MapWatcher::isNormalWindow(std::uint32_t window)
{
    // A program's message box (say, about a port it cannot open) is a dialog with the program's
    // own title; it must not pass for the window.
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(m_connection, 0, window, m_typeAtom, XCB_ATOM_ATOM, 0, 1);
    const auto reply = own(xcb_get_property_reply(m_connection, cookie, nullptr));
    // The type is optional, so a window that states none counts as normal. Of several types only
    // the first is read.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return true;
    return *static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get())) == m_normalTypeAtom;
}

QString MapWatcher::title(std::uint32_t window)
{
    const auto read = [this, window](std::uint32_t property, std::uint32_t type) {
        // The length counts 4-byte units: 1024 of them allow 4096 bytes of title.
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(m_connection, 0, window, property, type, 0, 1024);
        const auto reply = own(xcb_get_property_reply(m_connection, cookie, nullptr));
        if (!reply || reply->format != 8)
            return QByteArray();
        return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    };
    const QByteArray modern = read(m_nameAtom, m_utf8Atom);
    if (!modern.isEmpty())
        return QString::fromUtf8(modern);
    return QString::fromLatin1(read(XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
}

void MapWatcher::drain()
{
    while (auto event = own(xcb_poll_for_event(m_connection))) {
    }
}

std::optional<MapWatcher::Mapped> MapWatcher::waitForMap(pid_t pid, const QString &wanted,
                                                         Clock::time_point deadline)
{
    for (;;) {
        auto event = own(xcb_poll_for_event(m_connection));
        if (!event) {
            if (xcb_connection_has_error(m_connection))
                return std::nullopt;
            // Rounded up, 0.4 ms left still waits 1 ms instead of counting as expired. The sleep
            // is reached only with xcb's queue empty, because the property round trips can move
            // events from the socket into that queue, where poll() would not see them.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd ready {xcb_get_file_descriptor(m_connection), POLLIN, 0};
            poll(&ready, 1, int(left.count()));
            continue;
        }
        // The moment is taken as the event is read, before the round trips that identify it.
        const Clock::time_point when = Clock::now();
        // The top bit marks events sent by another client; masking it leaves the plain event type.
        if ((event->response_type & 0x7F) != XCB_MAP_NOTIFY)
            continue;
        const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event.get());
        // Menus, tooltips and other popups set this flag.
        if (map->override_redirect)
            continue;
        // The pid is tested first, so another program's window costs a single round trip.
        if (ownerPid(map->window) == std::uint32_t(pid) && isNormalWindow(map->window)
            && title(map->window).startsWith(wanted))
            return Mapped {map->window, when};
    }
}

void MapWatcher::requestClose(std::uint32_t window)
{
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = m_protocolsAtom;
    message.data.data32[0] = m_deleteAtom;
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the message to the client that created the
    // window.
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&message));
    // No reply is awaited here, so without the flush the message could stay in xcb's output
    // buffer.
    xcb_flush(m_connection);
}
