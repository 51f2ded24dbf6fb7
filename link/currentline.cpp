#include "link/currentline.h"

#include "link/linefactory.h"
#include "link/portnames.h"
#include "link/portopening.h"
#include "link/seriallink.h"

#include <utility>

CurrentLine::CurrentLine(QObject *parent)
    : Line(parent)
    , m_line(std::make_unique<SerialLink>())
    , m_port(PortNames::portNumber(1))
{
    // The window's line to the device, whichever kind it holds.
    setObjectName(QStringLiteral("Comm1"));
    follow(m_line.get());
}

CurrentLine::~CurrentLine()
{
    dropCandidate();
}

bool CurrentLine::hasFixedSettings() const
{
    return LineFactory::hasFixedSettings(m_port);
}

void CurrentLine::follow(Line *line)
{
    connect(line, &Line::opened, this, &CurrentLine::lineOpened);
    connect(line, &Line::openFailed, this, &CurrentLine::lineOpenFailed);
    connect(line, &Line::received, this, &Line::received);
    connect(line, &Line::lineFailed, this, &Line::lineFailed);
    connect(line, &Line::notice, this, &Line::notice);
    connect(line, &Line::settingRefused, this, &Line::settingRefused);
    connect(line, &Line::portSwitched, this, &Line::portSwitched);
}

std::optional<QString> CurrentLine::openAtStart(const PortId &port, PortOpening *opening)
{
    std::unique_ptr<Line> line = LineFactory::make(port, m_line->settings());
    m_line = std::move(line);
    m_port = port;
    follow(m_line.get());
    if (auto *serial = qobject_cast<SerialLink *>(m_line.get())) {
        if (opening ? serial->openFrom(*opening) : serial->setPortOpen(true))
            return std::nullopt;
        return serial->failureMessage();
    }
    m_answeringAtOnce = true;
    open();
    m_answeringAtOnce = false;
    return std::exchange(m_failedAtOnce, std::nullopt);
}

void CurrentLine::open()
{
    m_opening = true;
    m_openedWith = m_line->settings();
    m_line->open();
}

void CurrentLine::lineOpened()
{
    if (std::exchange(m_opening, false)) {
        // A change chosen while the line connected was only kept: the line opened with the
        // settings it had when the opening began.
        if (m_line->settings() != m_openedWith)
            m_line->applySettings(m_line->settings());
        if (const QByteArray waiting = std::exchange(m_waiting, QByteArray()); !waiting.isEmpty())
            m_line->output(waiting);
    }
    emit opened();
}

void CurrentLine::lineOpenFailed(const QString &message)
{
    m_opening = false;
    m_waiting.clear();
    if (m_answeringAtOnce)
        m_failedAtOnce = message;
    else
        emit openFailed(message);
}

void CurrentLine::close()
{
    dropCandidate();
    m_opening = false;
    m_waiting.clear();
    m_line->close();
}

std::optional<SettingRefusal> CurrentLine::applySettings(const LineSettings &settings)
{
    return m_line->applySettings(settings);
}

bool CurrentLine::output(const QByteArray &bytes)
{
    if (m_opening) {
        m_waiting += bytes;
        return true;
    }
    return m_line->output(bytes);
}

std::optional<QString> CurrentLine::switchPort(const PortId &port)
{
    // A newer choice replaces one that is still connecting.
    dropCandidate();
    auto *serial = qobject_cast<SerialLink *>(m_line.get());
    if (!LineFactory::isNetwork(port)) {
        if (serial) {
            std::optional<QString> why = serial->switchPort(port);
            if (!why)
                m_port = port;
            return why;
        }
        std::unique_ptr<Line> fresh = LineFactory::make(port, m_line->settings());
        auto *local = static_cast<SerialLink *>(fresh.get());
        // What the port says as it opens (a lock that had to go to /tmp) is the user's to know.
        connect(local, &Line::notice, this, &Line::notice);
        if (!local->setPortOpen(true))
            return local->failureMessage();
        disconnect(local, nullptr, this, nullptr);
        replace(std::move(fresh), port);
        return std::nullopt;
    }
    if (!serial && port.device == m_port.device && (isOpen() || m_opening)) {
        m_port = port;
        return std::nullopt;
    }
    m_candidate = LineFactory::make(port, m_line->settings());
    m_candidatePort = port;
    connect(m_candidate.get(), &Line::opened, this, &CurrentLine::candidateOpened);
    connect(m_candidate.get(), &Line::openFailed, this, &CurrentLine::candidateFailed);
    // A server that answers no DTR says so while the line opens.
    connect(m_candidate.get(), &Line::notice, this, &Line::notice);
    m_answeringAtOnce = true;
    m_candidate->open();
    m_answeringAtOnce = false;
    return std::exchange(m_failedAtOnce, std::nullopt);
}

void CurrentLine::replace(std::unique_ptr<Line> fresh, const PortId &port)
{
    // The new line is open before the old one closes, as between two local ports; the old
    // line's last words (bytes that never left) still come through while it closes.
    std::unique_ptr<Line> old = std::exchange(m_line, std::move(fresh));
    m_port = port;
    m_opening = false;
    m_waiting.clear();
    follow(m_line.get());
    old->close();
    old.release()->deleteLater();
    emit portSwitched();
}

void CurrentLine::candidateOpened()
{
    std::unique_ptr<Line> fresh = std::move(m_candidate);
    disconnect(fresh.get(), nullptr, this, nullptr);
    replace(std::move(fresh), m_candidatePort);
}

void CurrentLine::candidateFailed(const QString &message)
{
    // Answered from inside the candidate's own signal: it goes once that has returned.
    if (m_candidate)
        m_candidate.release()->deleteLater();
    if (m_answeringAtOnce)
        m_failedAtOnce = message;
    else
        emit switchFailed(message);
}

void CurrentLine::dropCandidate()
{
    if (!m_candidate)
        return;
    disconnect(m_candidate.get(), nullptr, this, nullptr);
    m_candidate->close();
    m_candidate.release()->deleteLater();
}
