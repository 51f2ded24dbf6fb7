#pragma once

// The application's busy pointer, shown while something the user started waits. Whoever owns
// one takes its pointer away at the latest when it goes.
class BusyPointer
{
public:
    BusyPointer() = default;
    ~BusyPointer() { setShown(false); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;

    // Showing it twice shows it once.
    void setShown(bool shown);

private:
    bool m_shown = false;
};
