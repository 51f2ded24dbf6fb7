#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

#include <sys/types.h>

struct xcb_connection_t;

// Watches the X server for top-level windows being mapped: the moment a program's window
// appears, read from the MapNotify event itself rather than by polling. Top-level windows are
// children of the root only while no window manager reparents them, as under a bare Xvfb.
class MapWatcher
{
public:
    using Clock = std::chrono::steady_clock;

    MapWatcher();
    ~MapWatcher();
    MapWatcher(const MapWatcher &) = delete;
    MapWatcher &operator=(const MapWatcher &) = delete;

    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    struct Mapped
    {
        std::uint32_t window = 0;
        Clock::time_point when;
    };

    // Forgets the events that came so far.
    void drain();

    // The first normal top-level window (not a dialog) of process pid mapped from now on, whose
    // title starts with title; nothing once the deadline passes.
    std::optional<Mapped> waitForMap(pid_t pid, const QString &title, Clock::time_point deadline);

    // Asks the window to close, as a window manager's close button does.
    void requestClose(std::uint32_t window);

private:
    std::uint32_t atom(const char *name);
    std::optional<std::uint32_t> ownerPid(std::uint32_t window);
    QString title(std::uint32_t window);
    bool isNormalWindow(std::uint32_t window);

    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_pidAtom = 0;
    std::uint32_t m_nameAtom = 0;
    std::uint32_t m_utf8Atom = 0;
    std::uint32_t m_protocolsAtom = 0;
    std::uint32_t m_deleteAtom = 0;
    std::uint32_t m_typeAtom = 0;
    std::uint32_t m_normalTypeAtom = 0;
    QString m_error;
};
