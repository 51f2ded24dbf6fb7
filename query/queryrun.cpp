#include "query/queryrun.h"

#include "link/linkmessages.h"
#include "query/consoleoutput.h"
#include "query/replyreport.h"
#include "toolkit/renderings.h"
#include "window/pendingreceives.h"

#include <algorithm>

QueryRun::QueryRun(const QuerySettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    for (QTimer *timer : {&m_wait, &m_gap, &m_replyLimit, &m_pause}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    connect(&m_wait, &QTimer::timeout, this, &QueryRun::waitEnded);
    connect(&m_gap, &QTimer::timeout, this, &QueryRun::replyEnded);
    connect(&m_replyLimit, &QTimer::timeout, this, &QueryRun::replyEnded);
    connect(&m_pause, &QTimer::timeout, this, &QueryRun::ask);
    connect(&m_link, &SerialLink::received, this, &QueryRun::arrived);
    connect(&m_link, &SerialLink::lineFailed, this, &QueryRun::lineFailed);
}

std::chrono::microseconds QueryRun::replyGap(const LinkSettings &line)
{
    using namespace std::chrono_literals;
    const int bits = line.bitsPerCharacter();
    const std::chrono::microseconds tenCharacters(10LL * bits * 1'000'000 / line.baudRate);
    return std::max<std::chrono::microseconds>(20ms, tenCharacters);
}

void QueryRun::start()
{
    m_link.setPort(m_settings.port);
    if (!m_link.setPortOpen(true)) {
        warn(m_link.failureMessage());
        end(kLineFault);
        return;
    }
    if (m_settings.line != m_link.settings()) {
        if (const std::optional<SettingRefusal> cause = m_link.applySettings(m_settings.line)) {
            // The panel's sentence, less its last line: here the port does not stay open.
            const QString refused =
                LinkMessages::settingRefused(m_link.port(), LinkMessages::lineSettings(m_settings.line), *cause);
            warn(refused.section(QLatin1Char('\n'), 0, 0) + QLatin1Char('\n')
                 + tr("No se hizo ninguna consulta."));
            end(kLineFault);
            return;
        }
    }
    // From the event loop, so that bytes the device sent before the port was ours have been
    // read first, and count as unasked rather than as the reply.
    m_pause.start(0);
}

void QueryRun::stop(int status)
{
    if (!m_ended)
        end(status);
}

void QueryRun::ask()
{
    ++m_exchange;
    reportUnasked(tr("antes de la consulta %1").arg(m_exchange));
    m_asking = true;
    m_gathering = false;
    m_sinceRequest.start();
    // The device expects the two request bytes as two separate writes, as the window sends them.
    if (!m_link.output(QByteArray(1, char(PendingReceives::kRequestFirst)))
        || !m_link.output(QByteArray(1, char(PendingReceives::kRequestSecond)))) {
        // The link reports the fault itself, from the event loop.
        m_asking = false;
        return;
    }
    m_wait.start(m_settings.wait);
}

void QueryRun::arrived()
{
    if (!m_asking)
        return;
    if (!m_gathering) {
        m_gathering = true;
        m_firstByteMs = double(m_sinceRequest.nsecsElapsed()) / 1e6;
        m_wait.stop();
        m_replyLimit.start(m_settings.wait);
    }
    // A full receive buffer ends the reply too: what came beyond it is counted as lost.
    if (m_link.inBufferCount() >= SerialLink::kReceiveCapacity) {
        replyEnded();
        return;
    }
    m_gap.start(std::chrono::ceil<std::chrono::milliseconds>(replyGap(m_link.settings())));
}

void QueryRun::replyEnded()
{
    m_gap.stop();
    m_replyLimit.stop();
    m_asking = false;
    m_gathering = false;
    report(m_link.input());
    afterExchange();
}

void QueryRun::waitEnded()
{
    m_asking = false;
    m_anyUnanswered = true;
    if (m_settings.json)
        ConsoleOutput::write(stdout, QString::fromUtf8(ReplyReport::jsonUnanswered(m_exchange) + '\n'));
    warn(tr("La consulta %1 de %2 no tuvo respuesta: el dispositivo no respondió en %3 ms. "
            "Compruebe que esté encendido y conectado, y la configuración del puerto.")
             .arg(m_exchange)
             .arg(m_settings.times)
             .arg(m_settings.wait.count()));
    afterExchange();
}

void QueryRun::afterExchange()
{
    if (m_exchange >= m_settings.times) {
        end(m_anyUnanswered ? kUnanswered : kAnswered);
        return;
    }
    // The interval runs from one request to the next, but a request never goes out before the
    // previous exchange has ended.
    const auto since = std::chrono::milliseconds(m_sinceRequest.elapsed());
    m_pause.start(std::max(std::chrono::milliseconds(0), m_settings.interval - since));
}

void QueryRun::lineFailed(const QString &message)
{
    if (m_ended)
        return;
    // What came before the fault is still a reply, and is shown as one.
    if (m_gathering && m_link.inBufferCount() > 0)
        report(m_link.input());
    warn(message);
    end(kLineFault);
}

void QueryRun::report(const QByteArray &reply)
{
    QString text;
    if (m_settings.json) {
        text = QString::fromUtf8(ReplyReport::json(m_exchange, reply, m_firstByteMs) + '\n');
    } else {
        if (m_printed)
            text += QLatin1Char('\n');
        if (m_settings.times > 1)
            text += tr("Consulta: %1\n").arg(m_exchange);
        text += ReplyReport::lines(reply, m_firstByteMs);
    }
    m_printed = true;
    ConsoleOutput::write(stdout, text);
    if (const qint64 lost = m_link.takeLostCount()) {
        warn(tr("Se perdieron %1 bytes de la respuesta a la consulta %2: llegaron mientras el "
                "búfer de recepción (%3 bytes) estaba lleno.")
                 .arg(lost)
                 .arg(m_exchange)
                 .arg(SerialLink::kReceiveCapacity));
    }
}

void QueryRun::reportUnasked(const QString &when)
{
    const qint64 lost = m_link.takeLostCount();
    const QByteArray unasked = m_link.input();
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
    ConsoleOutput::write(stderr, QCoreApplication::translate("ErrorReport", "Aviso")
                                     + QLatin1String(": ") + message + QLatin1Char('\n'));
}

void QueryRun::warn(const QString &message)
{
    ConsoleOutput::write(stderr, QCoreApplication::translate("ErrorReport", "Error")
                                     + QLatin1String(": ") + message + QLatin1Char('\n'));
}

void QueryRun::end(int status)
{
    m_ended = true;
    m_wait.stop();
    m_gap.stop();
    m_replyLimit.stop();
    m_pause.stop();
    m_link.setPortOpen(false);
    QMetaObject::invokeMethod(
        this, [this, status] { emit finished(status); }, Qt::QueuedConnection);
}
