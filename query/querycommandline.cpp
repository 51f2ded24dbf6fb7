/*
 * Turns the arguments of the query mode into settings for a run, a request for help or a refusal
 * with its reason. asked() scans the raw arguments first, before there is an application object;
 * the constructor then does the whole reading through read(), which stops at the first problem.
 * The caller looks at request() and takes settings(), helpText() or refusal() accordingly. The
 * numeric options, the formats and the line's settings come from tables that both the reading and
 * the help use, so a change to a table reaches both.
 */
#include "query/querycommandline.h"

#include "link/portnames.h"
#include "link/line.h"
#include "link/linefactory.h"
#include "link/linkmessages.h"
#include "link/linename.h"
#include "link/settingproblems.h"
#include "query/exchangefields.h"
#include "settings/settingcatalog.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

// asked() compares this text whole, dashes included, while read() declares the same option without
// them: the two must change together.
const char *const kQueryOption = "--consultar";

// The greatest whole number that an option takes: the most an int holds, and the most
// milliseconds a QTimer waits at once.
constexpr int kGreatestWhole = std::numeric_limits<int>::max();

// A whole number in digits alone, of any length; nothing for any other text or for a number
// beyond kGreatestWhole.
std::optional<int> count(const QString &text)
{
    // Letting digits alone through keeps out "+5", "-1", "0x10" and "1.5" before the conversion,
    // which would take a leading plus sign.
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qulonglong value = t.toULongLong(&ok);
    // Two limits are at work: ok is false for a number too long for 64 bits, and the comparison
    // stops one such as 99999999999, which fits there but not in an int. Leading zeros do no harm:
    // "007" is 7.
    if (!ok || value > qulonglong(kGreatestWhole))
        return std::nullopt;
    return int(value);
}

// The formats' names, the default first; the one place that reads the formats' table.
QStringList formatNames()
{
    QStringList names;
    for (const ReportFormat::Choice &choice : ReportFormat::choices())
        names += choice.name;
    return names;
}

// Text broken between its words into lines of the help's width.
QString wrapped(const QString &text)
{
    constexpr qsizetype kWidth = 78;
    QString lines;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '))) {
        // The 1 is the space before the word. A line of 70 characters takes a word of 7, which
        // makes 78, but a word of 8 starts the next line. A word longer than the width stays whole
        // on a line of its own, since an empty line is not broken.
        if (!line.isEmpty() && line.size() + 1 + word.size() > kWidth) {
            lines += line + QLatin1Char('\n');
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    // The last line gets no line end, so that the caller's text can go on right after it.
    return lines + line;
}

// "a, b o c", or with each word quoted: «a», «b» o «c».
QString listOf(QStringList words, bool quoted = false)
{
    if (quoted) {
        for (QString &word : words)
            word = QStringLiteral("«%1»").arg(word);
    }
    // The list must hold at least one word, as takeLast() needs one. With a, b and c it takes c
    // and joins the rest as "a, b" before " o c"; a single word leaves the list empty and is
    // returned alone.
    const QString last = words.takeLast();
    return words.isEmpty() ? last
                           : words.join(QLatin1String(", ")) + QLatin1String(" o ") + last;
}

// An option that takes a whole number: its name, its least and greatest value, what it sets,
// and the refusal of a value out of its range, which names the value as it was typed.
struct NumberOption
{
    // The name without its dashes, by which read() asks the parser for the option; it must match a
    // declaration there.
    const char *name;
    // The refusal texts write this number out themselves ("de 1 a"), so a new least value has to
    // be changed in the text as well. The greatest is passed to them.
    int least;
    int greatest;
    // Called with a value already found to be in range, so it stores without checking.
    void (*take)(QuerySettings &settings, int value);
    QString (*refusal)(const QString &value, const QString &greatest);
};

using std::chrono::milliseconds;
// The entries are checked in this order, whatever the order on the command line: with --veces 0
// --espera 0 it is the wait that is refused. An option that is not given leaves the value that
// QuerySettings starts with.
const NumberOption kNumberOptions[] = {
    {"espera", 1, kGreatestWhole, [](QuerySettings &s, int v) { s.wait = milliseconds(v); },
     [](const QString &value, const QString &greatest) {
         // The text is made when a value is refused, not when the table is built, because the
         // translations are installed only once the program runs. Both values go into one arg()
         // call, so a "%2" in what was typed is not taken for a place to fill.
         return QueryCommandLine::tr("«%1» no es una espera. Escriba los milisegundos que se espera la "
                                     "respuesta, un número entero de 1 a %2, por ejemplo 2000.")
             .arg(value, greatest);
     }},
    {"duracion", 1, kGreatestWhole, [](QuerySettings &s, int v) { s.longest = milliseconds(v); },
     [](const QString &value, const QString &greatest) {
         return QueryCommandLine::tr("«%1» no es una duración. Escriba los milisegundos que puede durar "
                                     "la respuesta desde su primer byte, un número entero de 1 a %2, por "
                                     "ejemplo 2000.")
             .arg(value, greatest);
     }},
    {"pausa", 1, kGreatestWhole, [](QuerySettings &s, int v) { s.pause = milliseconds(v); },
     [](const QString &value, const QString &greatest) {
         // Each option is held to its own range and not compared with the others, so a pause
         // longer than --duracion is accepted, as the help says.
         return QueryCommandLine::tr("«%1» no es una pausa. Escriba los milisegundos sin bytes que "
                                     "terminan la respuesta, un número entero de 1 a %2, por ejemplo 50.")
             .arg(value, greatest);
     }},
    // A reply never holds more than the receive buffer.
    {"bytes", 1, int(Line::kReceiveCapacity), [](QuerySettings &s, int v) { s.bytes = v; },
     [](const QString &value, const QString &greatest) {
         // The help prints the least and greatest value of this entry, found by its name through
         // numberOption().
         return QueryCommandLine::tr("«%1» no es un número de bytes. Escriba cuántos bytes tiene la "
                                     "respuesta, un número entero de 1 a %2, por ejemplo 2.")
             .arg(value, greatest);
     }},
    {"veces", 1, kGreatestWhole, [](QuerySettings &s, int v) { s.times = v; },
     [](const QString &value, const QString &greatest) {
         return QueryCommandLine::tr("«%1» no es un número de veces. Escriba un número entero de 1 a %2, "
                                     "por ejemplo 3.")
             .arg(value, greatest);
     }},
    {"intervalo", 0, kGreatestWhole, [](QuerySettings &s, int v) { s.interval = milliseconds(v); },
     [](const QString &value, const QString &greatest) {
         // The one entry that takes 0, which asks for no set time from one request to the next.
         return QueryCommandLine::tr("«%1» no es un intervalo. Escriba los milisegundos entre una petición "
                                     "y la siguiente, un número entero de 0 a %2, por ejemplo 500.")
             .arg(value, greatest);
     }},
};

const NumberOption &numberOption(QLatin1String name)
{
    // The name must be one in the table: the result is dereferenced without comparing it with the
    // end.
    return *std::find_if(std::begin(kNumberOptions), std::end(kNumberOptions),
                         [name](const NumberOption &option) { return name == option.name; });
}

// The rfc2217:// name of the server and port that a socket:// line names.
QString rfc2217Name(const PortId &port)
{
    LineName name = *LineName::parse(port.device).name;
    name.kind = LineName::Kind::Rfc2217;
    return name.text();
}

} // namespace

bool QueryCommandLine::asked(int argc, char **argv)
{
    // Starts at 1 to pass over the program's name. There is no parser yet, so the option counts
    // wherever it stands, even where another option's value would be, while "--consultar=1" does
    // not match.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], kQueryOption) == 0)
            return true;
    }
    return false;
}

QueryCommandLine::QueryCommandLine(const QStringList &arguments)
{
    // Set before read(), which checks this port's device when --puerto is not given.
    m_settings.port = PortNames::portNumber(1);
    // read() sets Help by itself and returns true for it; every false return becomes a refusal
    // here, with the reason already in m_problem.
    if (!read(arguments))
        m_request = Request::Refuse;
}

// Settings are stored as they are read, so after a refusal or a request for help m_settings may be
// half filled or untouched. The caller has to look at request() before it uses them.
bool QueryCommandLine::read(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Its value is not looked at again, but without the declaration parse() would refuse the very
    // option that chose this mode.
    const QCommandLineOption query(QStringLiteral("consultar"));
    // Declared by hand instead of with addHelpOption(), so that the help is this class's own text
    // and the caller writes it and gives the exit status.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    // The third argument is what makes an option take a value; json, declared without one, is a
    // plain switch. The descriptions stay empty because helpText() does not use the parser's help.
    const QCommandLineOption port(QStringLiteral("puerto"), QString(), QStringLiteral("puerto"));
    const QCommandLineOption speed(QStringLiteral("velocidad"), QString(), QStringLiteral("n"));
    const QCommandLineOption parity(QStringLiteral("paridad"), QString(), QStringLiteral("p"));
    const QCommandLineOption dataBits(QStringLiteral("datos"), QString(), QStringLiteral("n"));
    const QCommandLineOption stopBits(QStringLiteral("parada"), QString(), QStringLiteral("n"));
    const QCommandLineOption flow(QStringLiteral("flujo"), QString(), QStringLiteral("f"));
    const QCommandLineOption wait(QStringLiteral("espera"), QString(), QStringLiteral("ms"));
    const QCommandLineOption longest(QStringLiteral("duracion"), QString(), QStringLiteral("ms"));
    const QCommandLineOption pause(QStringLiteral("pausa"), QString(), QStringLiteral("ms"));
    const QCommandLineOption bytes(QStringLiteral("bytes"), QString(), QStringLiteral("n"));
    const QCommandLineOption times(QStringLiteral("veces"), QString(), QStringLiteral("n"));
    const QCommandLineOption interval(QStringLiteral("intervalo"), QString(), QStringLiteral("ms"));
    const QCommandLineOption format(QStringLiteral("formato"), QString(),
                                    QStringLiteral("formato"));
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption request(QStringLiteral("peticion"), QString(), QStringLiteral("hex"));
    // A new numeric option needs its entry in kNumberOptions and its declaration in this list:
    // missing here, it would be refused as unknown.
    parser.addOptions({query, help, port, speed, parity, dataBits, stopBits, flow, wait, longest,
                       pause, bytes, times, interval, format, json, request});
    // parse() reports an unknown option or a missing value and returns, where process() would
    // print and end the program itself. It comes before the help, so --help beside an unknown
    // option is refused.
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    // "--consultar COM5" is refused here; otherwise the port typed without --puerto would be
    // ignored and port 1 asked instead.
    if (const QStringList extra = parser.positionalArguments(); !extra.isEmpty()) {
        return refuse(tr("Argumento inesperado «%1»: la consulta no admite argumentos.")
                          .arg(extra.first()));
    }
    // Comes before any value is checked, so "--help --veces 0" still shows the help.
    if (parser.isSet(help)) {
        m_request = Request::Help;
        return true;
    }
    // An option given twice is taken at its last value, as the panel takes the last choice.
    if (parser.isSet(port)) {
        const QString value = parser.values(port).constLast().trimmed();
        // Looked at before fromText(), so that a badly written network line is refused with the
        // parser's own reason and not with the general text of notAPort().
        if (const ParsedLineName parsed = LineName::parse(value); !parsed.name)
            return refuse(parsed.problem);
        const std::optional<PortId> id = PortNames::fromText(value);
        if (!id)
            return refuse(SettingProblems::notAPort(value));
        // The port has to be settled before the loop over the line's settings, which asks whether
        // this port's settings are fixed.
        m_settings.port = *id;
    } else if (const ParsedLineName parsed = LineName::parse(m_settings.port.device);
               !parsed.name) {
        // Port 1's variable holds a network line's name that is not one.
        return refuse(tr("%1 no sirve: %2")
                          .arg(PortNames::variableName(m_settings.port.number), parsed.problem));
    }
    // The line's settings, in the catalog's words.
    const std::pair<PortOption, const QCommandLineOption &> settings[] = {
        {PortOption::Speed, speed}, {PortOption::Parity, parity}, {PortOption::DataBits, dataBits},
        {PortOption::StopBits, stopBits}, {PortOption::FlowControl, flow}};
    for (const auto &[setting, option] : settings) {
        if (!parser.isSet(option))
            continue;
        // The settings chosen so far go in and a whole new set comes out, so each option builds on
        // the ones before it: --paridad keeps the speed that --velocidad gave.
        const SettingCatalog::Choice choice = SettingCatalog::choose(
            setting, parser.values(option).constLast(), m_settings.line, SettingCatalog::Words::Query);
        if (!choice.settings)
            return refuse(choice.problem);
        // A raw line carries bytes as they are: a setting asked for could not be made, and a
        // run that went on without it would answer at whatever the server set.
        if (LineFactory::hasFixedSettings(m_settings.port)) {
            return refuse(LinkMessages::settingFixed(m_settings.port, choice.named) + QLatin1Char(' ')
                          + tr("Quite --%1, o escriba %2 si el servidor ajusta la línea serie.")
                                .arg(option.names().constFirst(), rfc2217Name(m_settings.port)));
        }
        m_settings.line = *choice.settings;
    }
    for (const NumberOption &number : kNumberOptions) {
        const QString name = QLatin1String(number.name);
        if (!parser.isSet(name))
            continue;
        const QString value = parser.values(name).constLast();
        const std::optional<int> v = count(value);
        // The test for no value comes first, since the comparisons dereference it. "--bytes 0"
        // reads as 0 and fails against the least, 1; "--espera 1e3" gives no number at all;
        // "--intervalo 0" passes.
        if (!v || *v < number.least || *v > number.greatest)
            return refuse(number.refusal(value.trimmed(), QString::number(number.greatest)));
        number.take(m_settings, *v);
    }
    if (parser.isSet(format)) {
        const QString value = parser.values(format).constLast().trimmed();
        const ReportFormat::Choice *chosen = ReportFormat::named(value);
        if (!chosen)
            return refuse(tr("«%1» no es un formato. Elija %2.").arg(value, listOf(formatNames(), true)));
        // Keeps a pointer to the chosen format, which the check of --json below compares with its
        // own.
        m_settings.format = chosen;
    }
    if (parser.isSet(json)) {
        // Two formats cannot both be written; the script is told rather than given either.
        const ReportFormat::Choice *asJson = ReportFormat::named(QStringLiteral("json"));
        // "--json --formato json" agree and pass, while "--json --formato csv" is refused. The
        // test that --formato was given lets --json alone replace the format a run starts with.
        if (parser.isSet(format) && m_settings.format != asJson) {
            return refuse(tr("--json pide el formato json, y --formato el formato %1. Elija "
                             "uno solo.")
                              .arg(m_settings.format->name));
        }
        m_settings.format = asJson;
    }
    if (parser.isSet(request)) {
        const QString value = parser.values(request).constLast();
        // The leading :: reaches the global Request; inside this class the plain name is the
        // enumeration of what the command line asks for.
        const std::optional<QByteArray> v = ::Request::fromHex(value);
        if (!v) {
            return refuse(tr("«%1» no es una petición. Escriba de 1 a %2 bytes en hexadecimal, "
                             "con o sin espacios entre ellos, por ejemplo «FE 18» o «FE18».")
                              .arg(value.trimmed(), QString::number(::Request::kLongest)));
        }
        m_settings.request = *v;
    }
    return true;
}

bool QueryCommandLine::refuse(const QString &problem)
{
    // Returning false lets read() store the reason and stop in one statement, "return
    // refuse(...)".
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
    // These are 128 and the signal's number, as Query::run() passes them to stop(): SIGINT is 2,
    // SIGTERM 15 and SIGHUP 1. The text is added after the places of the main text are filled.
    const QString endings = tr(" 130  Una señal SIGINT (Ctrl+C) la interrumpió; 143 SIGTERM, 129 SIGHUP. El\n"
                               "      puerto se cierra y se libera.\n");
#endif
    // The values each option takes, and those a run starts with, from the tables the command
    // line is read by.
    const auto setting = [start = QuerySettings().line](PortOption option) {
        // The words come from a fresh QuerySettings and not from m_settings, so the help states
        // what a run starts with.
        return SettingCatalog::queryWord(option, start);
    };
    const NumberOption &bytes = numberOption(QLatin1String("bytes"));
    const QStringList formats = formatNames();
    // The arg() calls below fill the places in ascending order, each taking the lowest numbers
    // left: the first %1 and %2, the second %3, the third %4 to %12 and the last %13 to %18. A
    // place added, removed or renumbered here has to be matched in those calls, or the values
    // after it land in the wrong sentences. %3 stands after %12 in the text, which is fine, as the
    // number decides and not the position.
    return tr("Uso: %1 --consultar [opciones]\n"
              "\n"
              "Hace la consulta de Recibir sin ventana y termina: envía al dispositivo la\n"
              "petición FE 18 (u otra, con --peticion), espera la respuesta y la escribe en\n"
              "la salida estándar. No necesita pantalla.\n"
              "\n"
              "Opciones:\n"
              "  --puerto <puerto>   «Com 1» a «Com 4», como en la lista Com, un\n"
              "                      dispositivo, por ejemplo %2, o una línea de\n"
              "                      red: rfc2217://servidor:puerto (RFC 2217, que\n"
              "                      también ajusta la línea serie) o\n"
              "                      socket://servidor:puerto (los bytes tal cual, sin\n"
              "                      --velocidad, --paridad, --datos, --parada ni --flujo).\n"
              "                      Por omisión, el puerto 1.\n"
              "  --velocidad <n>     La velocidad en bit/s. Por omisión, %4.\n"
              "  --paridad <p>       %5. Por omisión, %6.\n"
              "  --datos <n>         Los bits de datos, %7. Por omisión, %8.\n"
              "  --parada <n>        Los bits de parada, %9. Por omisión, %10.\n"
              "  --flujo <f>         El control de flujo: %11. Por\n"
              "                      omisión, %12.\n"
              "  --peticion <hex>    La petición, de 1 a %3 bytes en hexadecimal, con o sin\n"
              "                      espacios: «FE 18», «FE18». Por omisión, FE 18.\n"
              "  --espera <ms>       Cuánto se espera el primer byte de la respuesta. Por\n"
              "                      omisión, 2000.\n"
              "  --duracion <ms>     Cuánto puede durar la respuesta desde su primer byte:\n"
              "                      un byte que llega más tarde la corta. Por omisión,\n"
              "                      2000.\n"
              "  --pausa <ms>        La pausa sin bytes que termina la respuesta, también\n"
              "                      si es más larga que --duracion. Por omisión, la de 10\n"
              "                      caracteres a la velocidad de la línea, y nunca menor\n"
              "                      de 20 ms.\n"
              "  --bytes <n>         La respuesta está completa con n bytes (de %13 a %14),\n"
              "                      sin esperar ninguna pausa.\n"
              "  --veces <n>         Cuántas consultas se hacen. Por omisión, 1.\n"
              "  --intervalo <ms>    El tiempo de una petición a la siguiente; ninguna sale\n"
              "                      antes de que la anterior tenga su respuesta o termine\n"
              "                      su espera. Por omisión, 0.\n"
              "  --formato <f>       %15: cómo se escribe cada consulta.\n"
              "                      Por omisión, %16.\n"
              "  --json              Lo mismo que --formato json.\n"
              "  -h, --help          Muestra esta ayuda y termina.\n"
              "\n"
              "La respuesta es el primer trozo que llega después de la petición y lo que le\n"
              "sigue hasta una pausa (--pausa), o sus primeros n bytes con --bytes. Se corta\n"
              "si le llega un byte cuando ya dura --duracion desde el primero, si llena el\n"
              "búfer de recepción (%17 KiB) o si se pierde la línea: la salida de errores lo\n"
              "dice, y cuenta los bytes que no se muestran.\n"
              "\n"
              "Antes de la petición siguiente, y antes de cerrar el puerto, se espera a que\n"
              "la línea calle durante una pausa (con --bytes y sin --pausa, solo entre una\n"
              "consulta y la siguiente). Después de una consulta sin respuesta, la\n"
              "siguiente espera además otra --espera, para que una respuesta que llega\n"
              "tarde no pase por la suya. Los bytes que llegan entonces, o entre una\n"
              "consulta y la siguiente, no son respuesta de ninguna: se avisa de ellos en\n"
              "la salida de errores («Aviso: ...»), como de cualquier aviso del puerto.\n"
              "\n"
              "Salida de cada consulta con --formato lineas, una línea por campo:\n"
              "  Decimal, Hexadecimal, Binario, Octal  el primer byte, como en la ventana.\n"
              "  Ascii   la respuesta como texto (Windows-1252); los bytes de control se\n"
              "          escriben \\xNN y la barra inversa \\\\.\n"
              "  Bytes   todos los bytes de la respuesta en hexadecimal.\n"
              "  Tiempo  de la petición al primer byte de la respuesta, en ms.\n"
              "Con --veces, cada consulta empieza con «Consulta: n» y una línea en blanco\n"
              "la separa de la siguiente.\n"
              "\n"
              "Con --formato json, un objeto JSON por consulta, en una línea: sus campos\n"
              "son decimal, hexadecimal, binario, octal, ascii (el texto tal cual), bytes\n"
              "(los bytes en hexadecimal, sin espacios), tiempo_ms, cortada (true si la\n"
              "respuesta se cortó) y perdidos (los bytes de una respuesta cortada que no\n"
              "se muestran), con consulta y respuesta (false si no la hubo); sobrante, si\n"
              "llegaron bytes después de la respuesta o de la espera, los da en\n"
              "hexadecimal.\n"
              "\n"
              "Con --formato csv, una tabla CSV (RFC 4180, en UTF-8, cada fila acabada en\n"
              "CR LF): una fila de cabecera y una fila por consulta, con las columnas\n"
              "consulta, hora (la de la petición, ISO 8601 con milisegundos y la\n"
              "diferencia con UTC), decimal, hexadecimal, binario, octal, ascii (como la\n"
              "línea Ascii), bytes, tiempo_ms y fin, que dice cómo acabó la respuesta:\n"
              "%18.\n"
              "Una consulta sin respuesta deja vacías las columnas de la respuesta.\n"
              "\n"
              "Estado de salida:\n"
              "   0  Todas las consultas tuvieron su respuesta entera.\n"
              "   1  El puerto no se pudo abrir o no aceptó la configuración, o se perdió\n"
              "      la comunicación con el dispositivo.\n"
              "   2  La línea de órdenes tiene una opción o un valor que no sirve.\n"
              "   3  Alguna consulta no tuvo respuesta dentro de la espera; la salida de\n"
              "      errores dice cuál.\n"
              "   4  Alguna respuesta se cortó (por --duracion o por el búfer), y ninguna\n"
              "      consulta se quedó sin respuesta; la salida de errores dice cuál.\n"
              "   5  No se pudo escribir en la salida estándar o en la de errores (un disco\n"
              "      lleno, un lector que se fue): la consulta termina ahí, con el puerto\n"
              "      cerrado y liberado. Con la salida estándar cerrada (>&-) se hacen todas\n"
              "      las consultas.\n")
               .arg(QCoreApplication::applicationName(), example)
               .arg(::Request::kLongest)
               .arg(setting(PortOption::Speed), SettingCatalog::queryValues(PortOption::Parity),
                    setting(PortOption::Parity), SettingCatalog::queryValues(PortOption::DataBits),
                    setting(PortOption::DataBits), SettingCatalog::queryValues(PortOption::StopBits),
                    setting(PortOption::StopBits), SettingCatalog::queryValues(PortOption::FlowControl),
                    setting(PortOption::FlowControl))
               .arg(QString::number(bytes.least), QString::number(bytes.greatest),
                    listOf(formats), formats.constFirst(),
                    QString::number(Line::kReceiveCapacity / 1024),
                    wrapped(listOf(ExchangeFields::endingWords())))
        + endings;
}

QString QueryCommandLine::refusal() const
{
    // Means something only after a refusal, as m_problem is set by refuse() alone. %1 stands twice
    // and both are filled with the program's name; one arg() call for both values keeps a "%1"
    // inside the problem, typed by the user, as it is.
    return tr("%1: %2 Pruebe «%1 --consultar --help» para ver las opciones.")
               .arg(QCoreApplication::applicationName(), m_problem)
        + QLatin1Char('\n');
}
