#include "link/networkline.h"

#include "link/comportmessages.h"
#include "link/linkmessages.h"
#include "link/networkmessages.h"
#include "link/peerclose.h"
#include "link/telnetcodec.h"
#include "settings/settingcatalog.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {

// The start of Telnet's negotiation: IAC, then WILL, WONT, DO, DONT or SB.
bool beginsTelnet(const QByteArray &bytes)
{
    return bytes.size() >= 2 && quint8(bytes.at(0)) == TelnetCodec::kIac
        && quint8(bytes.at(1)) >= TelnetCodec::kSb && quint8(bytes.at(1)) <= TelnetCodec::kDont;
}

} // namespace

NetworkLine::NetworkLine(QObject *parent)
    : NetworkLine(ComPortControl::Rules(), parent)
{
}

NetworkLine::NetworkLine(const ComPortControl::Rules &rules, QObject *parent)
    : Line(parent)
    , m_rules(rules)
    , m_socket(new QTcpSocket(this))
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    // Its deadlines are the bounds that the messages name ("en 5 s", "en 1 s"): a coarse timer may
    // end them 5 % early.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_socket, &QTcpSocket::connected, this, &NetworkLine::connected);
    connect(m_socket, &QTcpSocket::readyRead, this, &NetworkLine::readArrived);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &NetworkLine::socketFailed);
    connect(m_timer, &QTimer::timeout, this, &NetworkLine::deadlineReached);
}

NetworkLine::~NetworkLine()
{
    close();
}

void NetworkLine::open(const LineName &name, const LineSettings &settings)
{
    close();
    m_name = name;
    m_settings = settings;
    m_received.clear();
    m_lost = 0;
    m_state = State::Connecting;
    m_clock.start();
    m_timer->start(kConnectBound);
    // A refused connection may be reported inside connectToHost() itself (under Wine it is):
    // the state above is already the connecting one.
    m_socket->connectToHost(name.host, name.port);
}

void NetworkLine::close()
{
    m_state = State::Closed;
    m_timer->stop();
    m_control.reset();
    m_socket->abort();
}

void NetworkLine::connected()
{
    if (m_state != State::Connecting)
        return;
    m_timer->stop();
    // A request is a few bytes that wait for an answer: they go at once.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (m_name.kind != LineName::Kind::Rfc2217) {
        m_state = State::Settling;
        const auto took = std::chrono::ceil<std::chrono::milliseconds>(now());
        m_timer->start(std::max(kSettleFloor, took));
        return;
    }
    m_state = State::Negotiating;
    m_control.emplace(m_settings, m_rules);
    m_control->start(now());
    serve();
}

void NetworkLine::readArrived()
{
    if (m_state == State::Closed)
        return;
    const QByteArray bytes = m_socket->readAll();
    m_lastReadAt = std::chrono::steady_clock::now();
    const QByteArray data = m_control ? m_control->arrived(now(), bytes) : bytes;
    keep(data);
    if (m_state == State::Settling || m_state == State::Negotiating)
        QTimer::singleShot(0, this, [this] { stillConnected(); });
    if (m_state == State::Settling) {
        if (beginsTelnet(m_received))
            fail(NetworkMessages::telnetOnSocket(m_name));
        return;
    }
    serve();
    if (!data.isEmpty() && m_state == State::Open)
        emit received();
}

void NetworkLine::socketFailed(QAbstractSocket::SocketError error)
{
    switch (m_state) {
    case State::Closed:
        return;
    case State::Connecting:
        fail(NetworkMessages::connectFailed(m_name, error, m_socket->errorString()));
        return;
    case State::Settling:
    case State::Negotiating:
        // What came before the close is the server's reason, not the device's bytes.
        fail(error == QAbstractSocket::RemoteHostClosedError
                 ? NetworkMessages::closedAtOpening(m_name, m_received)
                 : NetworkMessages::connectFailed(m_name, error, m_socket->errorString()));
        return;
    case State::Open:
        fail(NetworkMessages::connectionLost(m_name, error, m_socket->errorString()));
        return;
    }
}

// Under Wine, a server that hangs up just after it has said something while the line is being
// opened (ser2net's "Port already in use") is not always told: its words come with readyRead(),
// but neither errorOccurred() nor disconnected() follows, and the connection looks open until
// the line gives up waiting for the server's answers. So during the opening the system's socket
// is looked at after each read and before the server's silence is judged; a close seen there is
// reported as the socket reports one. False once the line has failed.
bool NetworkLine::stillConnected()
{
    if (m_state != State::Closed && m_socket->state() == QAbstractSocket::ConnectedState
        && m_socket->bytesAvailable() == 0 && PeerClose::seen(m_socket->socketDescriptor()))
        socketFailed(QAbstractSocket::RemoteHostClosedError);
    return m_state != State::Closed;
}

void NetworkLine::deadlineReached()
{
    if (m_state == State::Connecting) {
        fail(NetworkMessages::connectTimedOut(m_name, kConnectBound));
        return;
    }
    if ((m_state == State::Settling || m_state == State::Negotiating) && !stillConnected())
        return;
    if (m_state == State::Settling) {
        becomeOpen();
        return;
    }
    if (!m_control)
        return;
    m_control->timePassed(now());
    serve();
}

void NetworkLine::serve()
{
    if (!m_control || !flush())
        return;
    for (const ComPortControl::Result &result : m_control->takeResults()) {
        answered(result);
        if (m_state == State::Closed)
            return;
    }
    if (m_state == State::Negotiating) {
        switch (m_control->phase()) {
        case ComPortControl::Phase::NoComPort:
            fail(ComPortMessages::noComPort(m_name, m_control->declined(), m_rules.answer));
            return;
        case ComPortControl::Phase::Ready:
            becomeOpen();
            if (m_state != State::Open)
                return;
            break;
        case ComPortControl::Phase::Offering:
        case ComPortControl::Phase::Opening:
        case ComPortControl::Phase::Refused:
            break;
        }
    }
    const ComPortControl::Time deadline = m_control->nextDeadline();
    if (deadline == ComPortControl::Time::max()) {
        m_timer->stop();
        return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(deadline - now(), ComPortControl::Time::zero()));
    m_timer->start(wait);
}

void NetworkLine::answered(const ComPortControl::Result &result)
{
    const PortId port{m_name.text(), m_name.text(), 0};
    if (result.outcome == ComPortControl::Result::Outcome::Taken)
        return;
    if (result.setting == ComPortControl::Setting::Dtr) {
        emit notice(LinkMessages::dtrRefused(port, ComPortMessages::dtrCause(result, m_rules.answer)));
        return;
    }
    const SettingRefusal refusal = ComPortMessages::refusal(result, m_rules.answer);
    if (m_state == State::Negotiating) {
        fail(LinkMessages::openedWithOtherSettings(port, refusal));
        return;
    }
    const PortOption option = ComPortControl::optionOf(result.setting);
    emit settingRefused(
        LinkMessages::settingRefused(port, SettingCatalog::chosen(option, m_settings), refusal), option);
}

bool NetworkLine::flush()
{
    const QByteArray outgoing = m_control->takeOutgoing();
    if (outgoing.isEmpty())
        return true;
    if (m_socket->write(outgoing) == outgoing.size())
        return true;
    fail(NetworkMessages::writeFailed(m_name, m_socket->errorString()));
    return false;
}

bool NetworkLine::output(const QByteArray &bytes)
{
    if (m_state != State::Open)
        return false;
    if (m_control) {
        m_control->send(bytes);
        return flush();
    }
    if (m_socket->write(bytes) == bytes.size())
        return true;
    fail(NetworkMessages::writeFailed(m_name, m_socket->errorString()));
    return false;
}

std::optional<SettingRefusal> NetworkLine::applySettings(const LineSettings &settings)
{
    m_settings = settings;
    if (m_state != State::Open || !m_control)
        return std::nullopt;
    m_control->change(now(), settings);
    serve();
    return std::nullopt;
}

QByteArray NetworkLine::input()
{
    return std::exchange(m_received, {});
}

qint64 NetworkLine::takeLostCount()
{
    return std::exchange(m_lost, 0);
}

void NetworkLine::keep(const QByteArray &data)
{
    const qsizetype room = kReceiveCapacity - m_received.size();
    m_received.append(data.left(room));
    m_lost += std::max<qsizetype>(0, data.size() - room);
}

void NetworkLine::fail(const QString &message)
{
    const bool opening = m_state != State::Open;
    close();
    if (opening) {
        // Nothing of a line that never opened is the device's: the message tells what came.
        m_received.clear();
        m_lost = 0;
        emit openFailed(message);
    } else {
        emit lineFailed(message);
    }
}

// Bytes that came while the line was being opened are the device's, unasked: they wait in the
// receive buffer, and are told as any others.
void NetworkLine::becomeOpen()
{
    m_state = State::Open;
    emit opened();
    if (m_state == State::Open && !m_received.isEmpty())
        emit received();
}

ComPortControl::Time NetworkLine::now() const
{
    return std::chrono::duration_cast<ComPortControl::Time>(std::chrono::nanoseconds(m_clock.nsecsElapsed()));
}
