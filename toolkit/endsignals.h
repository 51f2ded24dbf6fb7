#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the signals by which a session, `kill` or Ctrl+C ask a program to end (SIGTERM, SIGINT,
// SIGHUP) into a Qt signal that the event loop delivers like a click, also inside a wait. The
// signal handler only writes a byte to a socket pair, as Qt's documentation advises for calling
// Qt from a Unix signal handler; a notifier on the other end does the rest. A signal that was
// ignored when the program started (nohup, a background job of a script) stays ignored. A
// signal also interrupts the system call it finds the program in (a write to a pipe that nobody
// reads), which caught() then tells from; after it, a message of Qt's own that standard error
// cannot take at once is dropped. One object at a time; the former handlers come back when it
// goes. Unix only; elsewhere it never fires.
class EndSignals : public QObject
{
    Q_OBJECT

public:
    explicit EndSignals(QObject *parent = nullptr);
    ~EndSignals() override;

    // The first end signal that came since the object was made, at once and from any code, also
    // before the event loop has delivered arrived(); 0 when none came.
    static int caught();

signals:
    void arrived(int signalNumber);

private:
    void drain();

    QSocketNotifier *m_notifier = nullptr;
};
