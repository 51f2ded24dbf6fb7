#pragma once

#include <QObject>

#include <functional>

// Keeps the window alive while a handler waits for something, and carries the end of the
// program through every wait that is running when it comes.
class EventPump : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Handles the waiting events at least once, then keeps handling events until done() holds,
    // sleeping in the event loop in between. Gives false when the program ended meanwhile; waits
    // nest, and every one of them unwinds then.
    bool waitUntil(const std::function<bool()> &done);

    int waiting() const { return m_waiting; }

    // From here on every wait unwinds and the program is to finish with this status.
    void endProgram(int status);
    bool ending() const { return m_ending; }
    int status() const { return m_status; }

signals:
    void programEnded(int status);

private:
    int m_waiting = 0;
    bool m_ending = false;
    int m_status = 0;
};
