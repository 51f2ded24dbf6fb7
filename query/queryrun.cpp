#include "query/queryrun.h"

#include "exchange/request.h"
#include "link/linefactory.h"
#include "query/consoleoutput.h"
#include "toolkit/endsignals.h"
#include "toolkit/renderings.h"
#include "toolkit/standardstreams.h"

#include <algorithm>
#include <limits>

QueryRun::QueryRun(const QuerySettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_format(settings.format->make(settings.times))
    // The line opens with the query's settings, which are on it before the local port raises
    // DTR (a device that greets when DTR rises is heard at the query's speed) and which an
    // rfc2217:// line's server sets before the line counts as open. A line that does not take
    // them is an opening that failed.
    , m_link(LineFactory::make(settings.port, settings.line))
{
    for (QTimer *timer : {&m_deadline, &m_pause}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    connect(&m_deadline, &QTimer::timeout, this, &QueryRun::deadlinePassed);
    connect(&m_pause, &QTimer::timeout, this, &QueryRun::ask);
    connect(m_link.get(), &Line::opened, this, &QueryRun::lineOpened);
    connect(m_link.get(), &Line::openFailed, this, &QueryRun::openFailed);
    connect(m_link.get(), &Line::received, this, &QueryRun::arrived);
    connect(m_link.get(), &Line::lineFailed, this, &QueryRun::lineFailed);
    connect(m_link.get(), &Line::notice, this, &QueryRun::notice);
}

void QueryRun::start()
{
    // A signal that came before the start has ended the run: nothing is opened then.
    if (m_ended)
        return;
    // The answer may come before open() returns: at once from the local port, and from a
    // connection that the system refuses inside the connect call itself.
    m_link->open();
}

void QueryRun::lineOpened()
{
    if (m_ended)
        return;
    // From the event loop, so that bytes the device sent before the port was ours have been
    // read first, and count as unasked rather than as the reply.
    m_pause.start(0);
}

void QueryRun::openFailed(const QString &message)
{
    if (m_ended)
        return;
    warn(message);
    end(kLineFault);
}

void QueryRun::stop(int status)
{
    if (m_ended)
        return;
    // An exchange under way is reported with what had come of it, as a lost line's is.
    if (m_framing) {
        m_framing->interrupted(sinceRequest());
        finishExchange();
    }
    end(status);
}

ReplyFraming::Rules QueryRun::rules() const
{
    // A network line's pause also outlasts what its server and TCP hold back.
    return ReplyFraming::exchangeRules(
        m_settings, ReplyFraming::linePause(m_link->settings(), m_link->heldBack()),
        m_exchange >= m_settings.times);
}

ReplyFraming::Time QueryRun::sinceRequest(Clock::time_point at) const
{
    return std::chrono::duration_cast<ReplyFraming::Time>(at - m_askedAt);
}

void QueryRun::ask()
{
    ++m_exchange;
    reportUnasked(tr("antes de la consulta %1").arg(m_exchange), m_link->input(),
                  m_link->takeLostCount());
    m_reply.clear();
    m_after.clear();
    m_askedAt = Clock::now();
    if (!Request::write(*m_link, m_settings.request)) {
        // The link reports the fault itself, from the event loop.
        return;
    }
    m_framing.emplace(rules());
    advance();
}

void QueryRun::arrived()
{
    // Bytes outside an exchange wait in the link, to be told of before the next request.
    if (!m_framing)
        return;
    // Judged by when the link read them, not by when this runs: a timer served first, or a
    // process that was held up, does not move them.
    const ReplyFraming::Take take = m_framing->arrived(sinceRequest(m_link->lastReadAt()),
                                                       m_link->inBufferCount(), m_link->lostCount());
    // Bytes that came after the exchange was over stay in the link, as bytes between exchanges.
    if (!take.later) {
        const QByteArray bytes = m_link->input();
        m_link->takeLostCount();
        m_reply += bytes.left(take.reply);
        m_after += bytes.mid(take.reply, take.after);
    }
    advance();
}

void QueryRun::deadlinePassed()
{
    if (!m_framing)
        return;
    m_framing->timePassed(sinceRequest());
    advance();
}

void QueryRun::advance()
{
    if (m_framing->phase() == ReplyFraming::Phase::Done) {
        m_deadline.stop();
        exchangeDone();
        return;
    }
    // A timer waits at most the greatest int of milliseconds, and a wait and a reply's longest
    // time may each be as long: a deadline beyond it is reached in more than one wait.
    constexpr auto kLongestWait = std::chrono::milliseconds(std::numeric_limits<int>::max());
    const ReplyFraming::Time left = m_framing->nextDeadline() - sinceRequest();
    m_deadline.start(std::clamp(std::chrono::ceil<std::chrono::milliseconds>(left),
                                std::chrono::milliseconds(0), kLongestWait));
}

ExchangeOutcome QueryRun::outcome() const
{
    ExchangeOutcome exchange;
    exchange.number = m_exchange;
    // The wall clock is read once the exchange is over, and taken back by the steady clock that
    // timed it, so that the request's time and the time to its first byte agree.
    exchange.askedAt = QDateTime::currentDateTime().addMSecs(
        -std::chrono::duration_cast<std::chrono::milliseconds>(sinceRequest()).count());
    exchange.reply = m_reply;
    exchange.firstByteMs = double(m_framing->firstByteAt().count()) / 1000.0;
    exchange.end = m_framing->end();
    exchange.cut = m_framing->cut();
    exchange.lost = m_framing->replyLost();
    exchange.after = m_after;
    return exchange;
}

void QueryRun::exchangeDone()
{
    finishExchange();
    afterExchange();
}

void QueryRun::finishExchange()
{
    const ExchangeOutcome exchange = outcome();
    report(exchange);
    if (m_framing->answered()) {
        if (exchange.cut)
            reportCut(exchange);
    } else if (m_framing->end() == ReplyFraming::End::Unanswered) {
        m_anyUnanswered = true;
        warn(tr("La consulta %1 de %2 no tuvo respuesta: el dispositivo no respondió en %3 ms. "
                "Compruebe que esté encendido y conectado, y la configuración del puerto.")
                 .arg(m_exchange)
                 .arg(m_settings.times)
                 .arg(m_settings.wait.count()));
    }
    reportUnasked(m_framing->answered()
                      ? tr("después de la respuesta a la consulta %1").arg(m_exchange)
                      : tr("después de la espera de la consulta %1").arg(m_exchange),
                  m_after, m_framing->afterLost());
    if (m_framing->neverQuiet()) {
        notice(tr("La línea no quedó en silencio después de la consulta %1: el dispositivo "
                  "siguió enviando durante %2 ms (--duracion).")
                   .arg(m_exchange)
                   .arg(m_settings.longest.count()));
    }
    m_framing.reset();
}

void QueryRun::afterExchange()
{
    // An end signal that interrupted the writing of this exchange (a reader that stopped reading)
    // ends the run now, before another request goes out.
    if (const int signalNumber = EndSignals::caught()) {
        end(128 + signalNumber);
        return;
    }
    // Output that could not be written (the reader went away, the disk is full) ends the run:
    // nothing written after it could reach the reader whole.
    if (StandardStreams::broken()) {
        end(StandardStreams::kWriteFailedStatus);
        return;
    }
    if (m_exchange >= m_settings.times) {
        end(m_anyUnanswered ? kUnanswered : m_anyCut ? kCut : kAnswered);
        return;
    }
    // The interval runs from one request to the next, but a request never goes out before the
    // previous exchange has ended.
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(sinceRequest());
    m_pause.start(std::max(std::chrono::milliseconds(0), m_settings.interval - since));
}

void QueryRun::lineFailed(const QString &message)
{
    if (m_ended)
        return;
    // The exchange under way is reported as any other: what came before the fault is still a
    // reply, shown as one, and a wait the fault ended is an exchange without a reply.
    if (m_framing) {
        m_framing->lineLost(sinceRequest());
        finishExchange();
    }
    reportLeftOver();
    warn(message);
    end(kLineFault);
}

void QueryRun::reportLeftOver()
{
    // Bytes that came after the last exchange was over, or between two exchanges, are told of
    // however the run ends.
    reportUnasked(m_exchange > 0 ? tr("después de la consulta %1").arg(m_exchange)
                                 : tr("antes de la primera consulta"),
                  m_link->input(), m_link->takeLostCount());
}

void QueryRun::report(const ExchangeOutcome &exchange)
{
    QString text;
    if (!m_reportStarted)
        text = m_format->start();
    m_reportStarted = true;
    text += m_format->exchange(exchange);
    if (!text.isEmpty())
        ConsoleOutput::write(stdout, text);
}

void QueryRun::reportCut(const ExchangeOutcome &exchange)
{
    m_anyCut = true;
    const QString which = tr("La respuesta a la consulta %1 de %2 se cortó")
                              .arg(exchange.number)
                              .arg(m_settings.times);
    QString why;
    switch (m_framing->end()) {
    case ReplyFraming::End::TimeLimit:
        why = m_settings.bytes > 0
            ? tr("en %1 ms desde su primer byte (--duracion) llegaron %2 de los %3 bytes que pide "
                 "--bytes.")
                  .arg(m_settings.longest.count())
                  .arg(exchange.reply.size())
                  .arg(m_settings.bytes)
            : tr("el dispositivo seguía enviando %1 ms después de su primer byte (--duracion).")
                  .arg(m_settings.longest.count());
        break;
    case ReplyFraming::End::BufferFull:
        why = tr("llenó el búfer de recepción (%1 bytes).").arg(Line::kReceiveCapacity);
        break;
    case ReplyFraming::End::LineLost:
        why = tr("se perdió la comunicación con el dispositivo mientras llegaba.");
        break;
    case ReplyFraming::End::Interrupted:
        why = tr("el programa recibió una señal que lo termina mientras llegaba.");
        break;
    case ReplyFraming::End::None:
    case ReplyFraming::End::Unanswered:
    case ReplyFraming::End::Counted:
    case ReplyFraming::End::Paused:
        // Not a cut reply: never reported as one.
        return;
    }
    QString message = which + QLatin1String(": ") + why;
    if (exchange.lost > 0) {
        const QString more = m_framing->neverQuiet() ? tr("al menos %1").arg(exchange.lost)
                                                     : QString::number(exchange.lost);
        message += QLatin1Char(' ')
            + tr("Se muestran sus primeros %1 bytes; %2 bytes más llegaron sin pausa y no se "
                 "muestran.")
                  .arg(exchange.reply.size())
                  .arg(more);
    }
    warn(message);
}

void QueryRun::reportUnasked(const QString &when, const QByteArray &unasked, qint64 lost)
{
    if (unasked.isEmpty() && lost == 0)
        return;
    const qint64 count = unasked.size() + lost;
    QString message = count == 1
        ? tr("Llegó 1 byte sin petición %1, que no es respuesta de ninguna consulta: %2.")
              .arg(when, Renderings::hexBytes(unasked))
        : tr("Llegaron %1 bytes sin petición %2, que no son respuesta de ninguna consulta: %3.")
              .arg(count)
              .arg(when, Renderings::hexBytes(unasked));
    if (lost > 0)
        message += QLatin1Char(' ') + tr("De ellos, %1 no cupieron en el búfer de recepción.").arg(lost);
    notice(message);
}

void QueryRun::warn(const QString &message)
{
    ConsoleOutput::write(stderr, QCoreApplication::translate("ErrorReport", "Error")
                                     + QLatin1String(": ") + message + QLatin1Char('\n'));
}

// What the window shows as a warning box, and writes on standard error, in the same words.
void QueryRun::notice(const QString &message)
{
    ConsoleOutput::write(stderr, QCoreApplication::translate("ErrorReport", "Aviso")
                                     + QLatin1String(": ") + message + QLatin1Char('\n'));
}

void QueryRun::end(int status)
{
    if (!m_ended && !m_framing)
        reportLeftOver();
    m_ended = true;
    m_deadline.stop();
    m_pause.stop();
    m_framing.reset();
    m_link->close();
    QMetaObject::invokeMethod(
        this, [this, status] { emit finished(status); }, Qt::QueuedConnection);
}
