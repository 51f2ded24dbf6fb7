#pragma once

#include "link/line.h"
#include "link/portid.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class PortOpening;

// The line a window works with, whatever kind the chosen port needs: it holds the current line,
// makes a new one through the factory when the port changes to another, and gives everyone
// above it one line that stays the same object. A local port opens at once; a line across the
// network answers later, and until it has, bytes written to it wait here, in order, to go out
// once it is open.
class CurrentLine : public Line
{
    Q_OBJECT

public:
    explicit CurrentLine(QObject *parent = nullptr);
    ~CurrentLine() override;

    PortId port() const { return m_port; }
    // Whether the line's settings are its server's and cannot be set (a socket:// line).
    bool hasFixedSettings() const;

    // Opens the port at the program's start, with the port that an opening begun at the start
    // has opened, if one is given. Gives the user's message when it failed at once; a network
    // line that fails later says so by openFailed().
    std::optional<QString> openAtStart(const PortId &port, PortOpening *opening = nullptr);

    // Moves the line to another port. Between local ports, and to a local port, the new one is
    // opened before the old one closes, and a port that cannot be opened comes back as the
    // user's message at once. A line across the network answers later: the old line stays in
    // use until then, and switchFailed() says why when the new one did not open.
    std::optional<QString> switchPort(const PortId &port);

    LineSettings settings() const override { return m_line->settings(); }
    std::optional<SettingRefusal> applySettings(const LineSettings &settings) override;
    void open() override;
    void close() override;
    bool isOpen() const override { return m_line->isOpen(); }
    bool output(const QByteArray &bytes) override;
    qsizetype inBufferCount() const override { return m_line->inBufferCount(); }
    QByteArray input() override { return m_line->input(); }
    std::chrono::steady_clock::time_point lastReadAt() const override { return m_line->lastReadAt(); }
    qint64 lostCount() const override { return m_line->lostCount(); }
    qint64 takeLostCount() override { return m_line->takeLostCount(); }
    std::chrono::microseconds heldBack() const override { return m_line->heldBack(); }

signals:
    // A move to a line across the network that could not be made; the line stays on the port
    // it was on.
    void switchFailed(const QString &message);

private:
    void follow(Line *line);
    void lineOpened();
    void lineOpenFailed(const QString &message);
    void candidateOpened();
    void candidateFailed(const QString &message);
    void dropCandidate();
    void replace(std::unique_ptr<Line> fresh, const PortId &port);

    std::unique_ptr<Line> m_line;
    PortId m_port;
    // A line across the network being opened for a port change, with its port.
    std::unique_ptr<Line> m_candidate;
    PortId m_candidatePort;
    // The current line is opening: what is written meanwhile waits here.
    bool m_opening = false;
    QByteArray m_waiting;
    // The settings the opening line was opened with: a change made while it connects is sent
    // once it is open.
    LineSettings m_openedWith;
    // An opening that fails before open() returns (a refusal that the system reports inside the
    // connect call) is answered by the return value of whoever asked for it.
    bool m_answeringAtOnce = false;
    std::optional<QString> m_failedAtOnce;
};
