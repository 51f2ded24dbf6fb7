#pragma once

#include <QByteArray>
#include <QObject>

class Line;

// The presses of "Recibir" that wait for their reply. Each press sends the standard request at
// once and joins the waiting ones. Its reply is framed by the window's rule (see
// exchange/replyframing.h): whatever has arrived when bytes come goes to the newest waiting
// press, the next bytes to the one before it, and so on. A waiting press is only a place in
// this count: every press waits for the same thing and shows it the same way, so however many
// wait, they cost no stack, no memory of their own and no CPU.
class PendingReceives : public QObject
{
    Q_OBJECT

public:
    explicit PendingReceives(Line &link, QObject *parent = nullptr);

    // Sends the request; the press then waits unless the request could not be sent.
    void press();

    qsizetype waiting() const { return m_waiting; }

    // The program ends, or the line moved to another device: no waiting press is answered any
    // more, whatever arrives.
    void dropAll();

signals:
    // The newest waiting press got its reply (never empty) and no longer waits.
    void replied(const QByteArray &reply);
    // The number of waiting presses went from none to some, or back.
    void busyChanged(bool busy);

private:
    void serve();
    void setWaiting(qsizetype waiting);

    Line &m_link;
    qsizetype m_waiting = 0;
    bool m_serving = false;
};
