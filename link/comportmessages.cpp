/*
 * Turns the outcome of a setting, or the lack of any agreement with the server, into text for the
 * user. A server's answer is first converted back to Qt's terms and worded through the settings
 * catalogue, and falls back to its raw code or bytes when it stands for no known value. Nothing
 * here keeps state: the caller passes the result and the wait bound, which is only printed, so it
 * must be the one really applied.
 */
#include "link/comportmessages.h"

#include "settings/settingcatalog.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ComPortMessages", text);
}

// Whole seconds read as "1 s"; anything else is cut to milliseconds, so 1500700 µs gives "1500
// ms".
QString waited(ComPortControl::Time bound)
{
    using namespace std::chrono;
    if (bound % seconds(1) == ComPortControl::Time::zero())
        return tr("%1 s").arg(duration_cast<seconds>(bound).count());
    return tr("%1 ms").arg(duration_cast<milliseconds>(bound).count());
}

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// A line that runs this one value, and nothing known of its other settings.
SettingCatalog::Line lineWith(PortOption option, std::optional<int> value)
{
    SettingCatalog::Line line;
    // Cleared so that a flow control nobody reported is not worded as if it were known; only the
    // FlowControl case fills it.
    line.flowControl = std::nullopt;
    switch (option) {
    case PortOption::Speed:
        line.baudRate = value.value_or(0);
        break;
    case PortOption::DataBits:
        if (value)
            line.dataBits = QSerialPort::DataBits(*value);
        break;
    case PortOption::Parity:
        if (value)
            line.parity = QSerialPort::Parity(*value);
        break;
    case PortOption::StopBits:
        if (value)
            line.stopBits = QSerialPort::StopBits(*value);
        break;
    case PortOption::FlowControl:
        if (value)
            line.flowControl = QSerialPort::FlowControl(*value);
        break;
    case PortOption::Port:
        break;
    }
    return line;
}

// The server's answer in the words a line read back is named by ("8 bits de datos", "paridad
// par", "4800 bit/s"), also one that is no value of the setting.
QString answerWords(const ComPortControl::Result &result)
{
    const PortOption option = ComPortControl::optionOf(result.setting);
    const std::optional<int> value = ComPortControl::qtValueOf(result.setting, result.answered);
    if (value)
        return SettingCatalog::named(option, lineWith(option, value));
    // Reached only when the byte stands for no value of the setting. The cast keeps the code
    // unsigned: 0xC8 reads as 200, not -56. A speed takes more than one byte, so a single byte
    // goes to the hexadecimal text below.
    if (result.answered.size() == 1 && option != PortOption::Speed) {
        return tr("%1 (código %2)")
            .arg(SettingCatalog::named(option, lineWith(option, std::nullopt)))
            .arg(quint8(result.answered.at(0)));
    }
    if (result.answered.isEmpty())
        return tr("sin ningún valor");
    return tr("un valor que no es de este ajuste (bytes %1)").arg(hex(result.answered));
}

} // namespace

namespace ComPortMessages {

SettingRefusal refusal(const ComPortControl::Result &result, ComPortControl::Time bound)
{
    SettingRefusal refusal;
    refusal.kind = SettingRefusal::Kind::Driver;
    switch (result.outcome) {
    // A taken value has nothing to explain, so the detail keeps its default.
    case ComPortControl::Result::Outcome::Taken:
        break;
    case ComPortControl::Result::Outcome::Other:
        refusal.detail = tr("el servidor respondió %1").arg(answerWords(result));
        break;
    case ComPortControl::Result::Outcome::Unanswered:
        refusal.detail = tr("el servidor no respondió en %1").arg(waited(bound));
        break;
    }
    return refusal;
}

// Meant for a DTR that was not taken: every outcome but Unanswered is worded as a differing
// answer.
QString dtrCause(const ComPortControl::Result &result, ComPortControl::Time bound)
{
    if (result.outcome == ComPortControl::Result::Outcome::Unanswered)
        return tr("el servidor no respondió en %1").arg(waited(bound));
    const QString answered = result.answered.size() == 1
        ? tr("el código %1").arg(quint8(result.answered.at(0)))
        : tr("los bytes %1").arg(hex(result.answered));
    // The expected code comes from the same function that encodes settings, so the message cannot
    // drift from it; default line settings are enough here.
    return tr("el servidor respondió %1 en lugar del de DTR activada, %2")
        .arg(answered)
        .arg(quint8(ComPortControl::valueOf(ComPortControl::Setting::Dtr, {}).at(0)));
}

QString noComPort(const LineName &name, bool declined, ComPortControl::Time bound)
{
    // A copy with only its kind changed, so the advice can show the socket form while the first
    // sentence keeps the name the user chose.
    LineName socket = name;
    socket.kind = LineName::Kind::Socket;
    const QString what = tr("No se pudo abrir el puerto %1.").arg(name.text()) + QLatin1Char('\n');
    const QString why = declined
        ? tr("El servidor rechazó controlar el puerto serie según RFC 2217: quizá ofrece el "
             "dispositivo como un puerto TCP sin más.")
        : tr("El servidor no aceptó en %1 controlar el puerto serie según RFC 2217: quizá es un "
             "puerto TCP sin más, que no habla Telnet.")
              .arg(waited(bound));
    return what + why + QLatin1Char('\n')
        + tr("En ese caso escriba %1; la línea tendrá entonces la configuración que le dé el "
             "servidor.")
              .arg(socket.text());
}

} // namespace ComPortMessages
