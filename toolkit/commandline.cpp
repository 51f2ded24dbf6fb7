#include "toolkit/commandline.h"

#include "toolkit/translations.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include "toolkit/windowsconsole.h"

#include <windows.h>
#endif

namespace {

// Qt's standard options, as Qt's application classes document them, for the application object
// to take. The program only has to know them to let them through and to skip their values.
struct QtOption
{
    const char *name;
    bool takesValue;
};

constexpr QtOption kQtOptions[] = {
    {"platform", true},        {"platformpluginpath", true}, {"platformtheme", true},
    {"plugin", true},          {"qwindowgeometry", true},    {"qwindowicon", true},
    {"qwindowtitle", true},    {"session", true},            {"display", true},
    {"geometry", true},        {"style", true},              {"stylesheet", true},
    {"qmljsdebugger", true},   {"reverse", false},           {"widgetcount", false},
    {"title", true},           {"icon", true},               {"name", true},
    {"visual", true},          {"nograb", false},            {"dograb", false},
    {"testability", false},
};

const QtOption *qtOption(QByteArrayView name)
{
    for (const QtOption &qt : kQtOptions) {
        if (name == qt.name)
            return &qt;
    }
    return nullptr;
}

void print(std::FILE *stream, const QString &text)
{
#ifdef Q_OS_WIN
    // Started with no console to write into (from a shortcut, from Run), the answer comes in a
    // message box, as Qt's own parser gives it.
    if (!WindowsConsole::available(stream)) {
        const QString title = QCoreApplication::applicationName();
        ::MessageBoxW(nullptr, reinterpret_cast<const wchar_t *>(text.utf16()),
                      reinterpret_cast<const wchar_t *>(title.utf16()),
                      MB_OK | (stream == stderr ? MB_ICONERROR : MB_ICONINFORMATION));
        return;
    }
    WindowsConsole::write(stream, text);
    return;
#endif
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

CommandLine::CommandLine(const QStringList &arguments)
{
    // Qt's own options are single words after one dash (-platform), so single-dash words are
    // read as long options; -h and -v still work, as one-letter names of --help and --version.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.setApplicationDescription(tr(
        "Intercambia bytes con un dispositivo por una línea serie. Al iniciar abre el\n"
        "puerto serie 1 a 9600 bit/s, 8 bits de datos, sin paridad y 1 bit de parada.\n"
        "En la ventana, Recibir envía al dispositivo la petición FE 18 y muestra el\n"
        "primer byte de la respuesta en decimal, hexadecimal, octal y binario, y la\n"
        "respuesta completa como texto; Enviar manda un carácter; Opciones de Puerto\n"
        "cambia la configuración del puerto; Salir cierra el puerto y termina."));
    // Qt's catalogues in Spanish lack the text of Qt's own help option, so it is ours.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  tr("Muestra esta ayuda y termina."));
    m_parser.addOption(help);
    const QCommandLineOption version = m_parser.addVersionOption();
    for (const QtOption &qt : kQtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name));
        if (qt.takesValue)
            option.setValueName(QStringLiteral("valor"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        m_parser.addOption(option);
    }

    if (!m_parser.parse(arguments)) {
        m_request = Request::Refuse;
        m_problem = m_parser.errorText();
        return;
    }
    if (const QStringList extra = m_parser.positionalArguments(); !extra.isEmpty()) {
        m_request = Request::Refuse;
        m_problem = extra.size() == 1
            ? tr("Argumento inesperado «%1»: el programa no admite argumentos.").arg(extra.first())
            : tr("Argumentos inesperados: %1; el programa no admite argumentos.")
                  .arg(extra.join(QStringLiteral(", ")));
        return;
    }
    if (m_parser.isSet(help))
        m_request = Request::Help;
    else if (m_parser.isSet(version))
        m_request = Request::Version;
}

QString CommandLine::helpText() const
{
    // What a port is called, and what else ends the program, differ between the systems.
#ifdef Q_OS_WIN
    const QString example = QStringLiteral("COM5");
    const QString endings = tr("  0  Terminó con Salir o al cerrar la ventana.\n");
#else
    const QString example = QStringLiteral("/dev/ttyUSB0");
    const QString endings = tr("  0  Terminó con Salir, al cerrar la ventana o por una señal SIGTERM, SIGINT\n"
                               "     o SIGHUP.\n");
#endif
    return m_parser.helpText() + QLatin1Char('\n')
        + tr("Consulta sin ventana, para scripts:\n"
             "  %1 --consultar [opciones]\n"
             "  Hace la consulta de Recibir y termina; --consultar --help da sus opciones.\n"
             "\n")
              .arg(QCoreApplication::applicationName())
        + tr("También acepta las opciones estándar de Qt, como -platform, -style o -reverse.\n"
             "\n"
             "Variables de entorno:\n"
             "  RECEPCION_COMn  El dispositivo que hace de puerto serie n, por ejemplo un\n"
             "                  adaptador USB: RECEPCION_COM1=%1. Sin ella, el\n"
             "                  puerto n es /dev/ttyS(n-1) en Linux y COMn en Windows.\n"
             "\n"
             "Estado de salida:\n")
              .arg(example)
        + endings
        + tr("  1  El puerto 1 no se pudo abrir al iniciar, o se perdió la comunicación con\n"
             "     el dispositivo.\n"
             "  2  La línea de órdenes tiene una opción o un argumento que no conoce.\n");
}

QString CommandLine::versionText() const
{
    return QCoreApplication::applicationName() + QLatin1Char(' ')
        + QCoreApplication::applicationVersion() + QLatin1Char('\n');
}

QString CommandLine::refusal() const
{
    return tr("%1: %2 Pruebe «%1 --help» para ver las opciones.")
               .arg(QCoreApplication::applicationName(), m_problem)
        + QLatin1Char('\n');
}

QtCommandLine::QtCommandLine(int argc, char **argv)
{
    for (int i = 0; i < argc; ++i) {
        const QByteArrayView word(argv[i]);
        // Qt reads "--name" as "-name", and a value only as the word after its option.
        const QByteArrayView name = word.startsWith("--") ? word.sliced(2)
            : word.startsWith('-')                        ? word.sliced(1)
                                                          : QByteArrayView();
        const qsizetype equals = name.indexOf('=');
        const QtOption *option = qtOption(equals < 0 ? name : name.first(equals));
        if (i == 0 || !option || !option->takesValue) {
            m_words.emplace_back(word.toByteArray());
        } else if (equals >= 0) {
            m_words.push_back('-' + name.first(equals).toByteArray());
            m_words.push_back(name.sliced(equals + 1).toByteArray());
        } else {
            m_words.emplace_back(word.toByteArray());
            if (i + 1 < argc)
                m_words.emplace_back(argv[++i]);
        }
    }
    for (QByteArray &word : m_words)
        m_pointers.push_back(word.data());
    m_pointers.push_back(nullptr);
    m_argc = int(m_words.size());
}

QStringList QtCommandLine::arguments() const
{
    QStringList arguments;
    for (const QByteArray &word : m_words)
        arguments.append(QString::fromLocal8Bit(word));
    return arguments;
}

std::optional<int> CommandLine::answer(int &argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (CommandLine(arguments).request() == Request::Run)
        return std::nullopt;

    // No display is needed to answer, so no GUI application is made for it.
    QCoreApplication core(argc, argv);
    installSpanishTranslations(core);
    const CommandLine line(QCoreApplication::arguments());
    switch (line.request()) {
    case Request::Help:
        print(stdout, line.helpText());
        return 0;
    case Request::Version:
        print(stdout, line.versionText());
        return 0;
    case Request::Refuse:
        print(stderr, line.refusal());
        return kRefusedStatus;
    case Request::Run:
        break;
    }
    return std::nullopt;
}
