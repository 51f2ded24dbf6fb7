#include "query/querycommandline.h"

#include "link/portnames.h"
#include "link/settingproblems.h"

#include <QRegularExpression>

#include <cstring>
#include <limits>

namespace {

const char *const kQueryOption = "--consultar";

// A whole number of at most nine digits, so that it always fits an int.
std::optional<int> count(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch())
        return std::nullopt;
    return t.toInt();
}

} // namespace

bool QueryCommandLine::asked(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], kQueryOption) == 0)
            return true;
    }
    return false;
}

QueryCommandLine::QueryCommandLine(const QStringList &arguments)
{
    m_settings.port = PortNames::portNumber(1);
    if (!read(arguments))
        m_request = Request::Refuse;
}

bool QueryCommandLine::read(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption query(QStringLiteral("consultar"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption port(QStringLiteral("puerto"), QString(), QStringLiteral("puerto"));
    const QCommandLineOption speed(QStringLiteral("velocidad"), QString(), QStringLiteral("n"));
    const QCommandLineOption parity(QStringLiteral("paridad"), QString(), QStringLiteral("p"));
    const QCommandLineOption dataBits(QStringLiteral("datos"), QString(), QStringLiteral("n"));
    const QCommandLineOption stopBits(QStringLiteral("parada"), QString(), QStringLiteral("n"));
    const QCommandLineOption wait(QStringLiteral("espera"), QString(), QStringLiteral("ms"));
    const QCommandLineOption times(QStringLiteral("veces"), QString(), QStringLiteral("n"));
    const QCommandLineOption interval(QStringLiteral("intervalo"), QString(), QStringLiteral("ms"));
    const QCommandLineOption json(QStringLiteral("json"));
    parser.addOptions({query, help, port, speed, parity, dataBits, stopBits, wait, times, interval,
                       json});
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    if (const QStringList extra = parser.positionalArguments(); !extra.isEmpty()) {
        return refuse(tr("Argumento inesperado «%1»: la consulta no admite argumentos.")
                          .arg(extra.first()));
    }
    if (parser.isSet(help)) {
        m_request = Request::Help;
        return true;
    }
    // An option given twice is taken at its last value, as the panel takes the last choice.
    if (parser.isSet(port)) {
        const QString value = parser.values(port).constLast().trimmed();
        const std::optional<PortId> id = PortNames::fromText(value);
        if (!id)
            return refuse(SettingProblems::notAPort(value));
        m_settings.port = *id;
    }
    if (parser.isSet(speed)) {
        const QString value = parser.values(speed).constLast().trimmed();
        const std::optional<qint32> v = LinkSettingsText::baudRate(value);
        if (!v)
            return refuse(SettingProblems::notASpeed(value));
        m_settings.line.baudRate = *v;
    }
    if (parser.isSet(parity)) {
        const QString value = parser.values(parity).constLast().trimmed();
        const QString word = value.toLower();
        std::optional<QSerialPort::Parity> v;
        if (word == QLatin1String("ninguna"))
            v = QSerialPort::NoParity;
        else if (word == QLatin1String("par"))
            v = QSerialPort::EvenParity;
        else if (word == QLatin1String("impar"))
            v = QSerialPort::OddParity;
        else
            v = LinkSettingsText::parity(value);
        if (!v)
            return refuse(SettingProblems::notAParity(value, tr("«ninguna», «par» o «impar»")));
        m_settings.line.parity = *v;
    }
    if (parser.isSet(dataBits)) {
        const QString value = parser.values(dataBits).constLast().trimmed();
        const std::optional<QSerialPort::DataBits> v = LinkSettingsText::dataBits(value);
        if (!v)
            return refuse(SettingProblems::notDataBits(value));
        m_settings.line.dataBits = *v;
    }
    if (parser.isSet(stopBits)) {
        const QString value = parser.values(stopBits).constLast().trimmed();
        const std::optional<QSerialPort::StopBits> v = LinkSettingsText::stopBits(value);
        if (!v)
            return refuse(SettingProblems::notStopBits(value));
        m_settings.line.stopBits = *v;
    }
    if (parser.isSet(wait)) {
        const QString value = parser.values(wait).constLast();
        const std::optional<int> v = count(value);
        if (!v || *v < 1) {
            return refuse(tr("«%1» no es una espera. Escriba los milisegundos que se espera la "
                             "respuesta, un número entero desde 1, por ejemplo 2000.")
                              .arg(value.trimmed()));
        }
        m_settings.wait = std::chrono::milliseconds(*v);
    }
    if (parser.isSet(times)) {
        const QString value = parser.values(times).constLast();
        const std::optional<int> v = count(value);
        if (!v || *v < 1) {
            return refuse(tr("«%1» no es un número de veces. Escriba un número entero desde 1, "
                             "por ejemplo 3.")
                              .arg(value.trimmed()));
        }
        m_settings.times = *v;
    }
    if (parser.isSet(interval)) {
        const QString value = parser.values(interval).constLast();
        const std::optional<int> v = count(value);
        if (!v) {
            return refuse(tr("«%1» no es un intervalo. Escriba los milisegundos entre una petición "
                             "y la siguiente, un número entero desde 0, por ejemplo 500.")
                              .arg(value.trimmed()));
        }
        m_settings.interval = std::chrono::milliseconds(*v);
    }
    m_settings.json = parser.isSet(json);
    return true;
}

bool QueryCommandLine::refuse(const QString &problem)
{
    m_problem = problem;
    return false;
}

QString QueryCommandLine::helpText() const
{
#ifdef Q_OS_WIN
    const QString example = QStringLiteral("COM5");
    const QString endings = QString();
#else
    const QString example = QStringLiteral("/dev/ttyUSB0");
    const QString endings = tr(" 130  Una señal SIGINT (Ctrl+C) la interrumpió; 143 SIGTERM, 129 SIGHUP. El\n"
                               "      puerto se cierra y se libera.\n");
#endif
    return tr("Uso: %1 --consultar [opciones]\n"
              "\n"
              "Hace la consulta de Recibir sin ventana y termina: envía al dispositivo la\n"
              "petición FE 18, espera la respuesta y la escribe en la salida estándar. No\n"
              "necesita pantalla.\n"
              "\n"
              "Opciones:\n"
              "  --puerto <puerto>   «Com 1» a «Com 4», como en la lista Com, o un\n"
              "                      dispositivo, por ejemplo %2.\n"
              "                      Por omisión, el puerto 1.\n"
              "  --velocidad <n>     La velocidad en bit/s. Por omisión, 9600.\n"
              "  --paridad <p>       ninguna, par o impar. Por omisión, ninguna.\n"
              "  --datos <n>         Los bits de datos, de 5 a 8. Por omisión, 8.\n"
              "  --parada <n>        Los bits de parada, 1 o 2. Por omisión, 1.\n"
              "  --espera <ms>       Cuánto se espera el primer byte de la respuesta. Por\n"
              "                      omisión, 2000.\n"
              "  --veces <n>         Cuántas consultas se hacen. Por omisión, 1.\n"
              "  --intervalo <ms>    El tiempo de una petición a la siguiente; ninguna sale\n"
              "                      antes de que la anterior tenga su respuesta o termine\n"
              "                      su espera. Por omisión, 0.\n"
              "  --json              Un objeto JSON por consulta, en una línea.\n"
              "  -h, --help          Muestra esta ayuda y termina.\n"
              "\n"
              "La respuesta es el primer trozo que llega después de la petición y lo que le\n"
              "sigue sin una pausa más larga que la de 10 caracteres a la velocidad de la\n"
              "línea, y nunca menor de 20 ms; como mucho dura lo que --espera desde su\n"
              "primer byte, o hasta llenar el búfer de recepción (64 KiB). Los bytes que\n"
              "llegan entre una consulta y la siguiente no son respuesta de ninguna: se\n"
              "avisa de ellos en la salida de errores.\n"
              "\n"
              "Salida de cada consulta, una línea por campo:\n"
              "  Decimal, Hexadecimal, Binario, Octal  el primer byte, como en la ventana.\n"
              "  Ascii   la respuesta como texto (Windows-1252); los bytes de control se\n"
              "          escriben \\xNN y la barra inversa \\\\.\n"
              "  Bytes   todos los bytes de la respuesta en hexadecimal.\n"
              "  Tiempo  de la petición al primer byte de la respuesta, en ms.\n"
              "Con --veces, cada consulta empieza con «Consulta: n» y una línea en blanco\n"
              "la separa de la siguiente. Con --json, los campos son decimal, hexadecimal,\n"
              "binario, octal, ascii (el texto tal cual), bytes (los bytes en hexadecimal,\n"
              "sin espacios) y tiempo_ms, con consulta y respuesta (false si no la hubo).\n"
              "\n"
              "Estado de salida:\n"
              "   0  Todas las consultas tuvieron respuesta.\n"
              "   1  El puerto no se pudo abrir o no aceptó la configuración, o se perdió\n"
              "      la comunicación con el dispositivo.\n"
              "   2  La línea de órdenes tiene una opción o un valor que no sirve.\n"
              "   3  Alguna consulta no tuvo respuesta dentro de la espera; la salida de\n"
              "      errores dice cuál.\n"
              "   4  No se pudo escribir en la salida estándar o en la de errores (un disco\n"
              "      lleno, un lector que se fue): la consulta termina ahí, con el puerto\n"
              "      cerrado y liberado. Con la salida estándar cerrada (>&-) se hacen todas\n"
              "      las consultas.\n")
               .arg(QCoreApplication::applicationName(), example)
        + endings;
}

QString QueryCommandLine::refusal() const
{
    return tr("%1: %2 Pruebe «%1 --consultar --help» para ver las opciones.")
               .arg(QCoreApplication::applicationName(), m_problem)
        + QLatin1Char('\n');
}
