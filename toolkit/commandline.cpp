/*
 * Settles, before the GUI application object is made, whether the program runs, answers a question
 * or refuses its command line. CommandLine::answer leads: it first reads the arguments without any
 * application object, and if they ask for a run, QtCommandLine splits the words for Qt and checks
 * the platform and the display. Otherwise a core application is made, the translations are
 * installed and the arguments are read again for their texts. Both classes rely on the same option
 * table, so what the parser lets through and what is split for Qt agree. No result from answer
 * means go on; a number is the exit status.
 */
#include "toolkit/commandline.h"

#include "toolkit/platformplugins.h"
#include "toolkit/standardstreams.h"
#include "toolkit/translations.h"

#include <QFileInfo>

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
    // Whether the word after the option belongs to it.
    bool takesValue;
};

// The flag must match how Qt reads the option. With true, "fusion" in "-style fusion" is the
// option's value; with false it would count as a positional argument and the command line would be
// refused.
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

// The match is exact and case-sensitive. Callers pass an empty name for a word without a dash,
// which matches no entry and gives null.
const QtOption *qtOption(QByteArrayView name)
{
    for (const QtOption &qt : kQtOptions) {
        if (name == qt.name)
            return &qt;
    }
    return nullptr;
}

// Qt tries each of a list separated by ';'; a name may carry options after ':'.
QByteArrayList platformNames(const QByteArray &value)
{
    // "Wayland:opt; xcb" gives "wayland" and "xcb". An empty entry stays in the list as an empty
    // name, so callers have to pass over it.
    QByteArrayList names;
    for (const QByteArray &entry : value.split(';'))
        names.append(entry.split(':').constFirst().trimmed().toLower());
    return names;
}

#ifdef Q_OS_WIN
// Declared ahead because print and printFailed call each other.
void print(std::FILE *stream, const QString &text);

// A write that did not go through is noted for the end status; one to standard output is said on
// standard error, when there is one.
void printFailed(std::FILE *stream, DWORD code)
{
    const QString say =
        StandardStreams::noteFailed(stream, false, StandardStreams::systemText(code));
    // Null means that the process has no standard error, INVALID_HANDLE_VALUE that the query
    // failed; in both cases the message is dropped.
    const HANDLE errors = ::GetStdHandle(STD_ERROR_HANDLE);
    if (!say.isEmpty() && errors != nullptr && errors != INVALID_HANDLE_VALUE)
        print(stderr, say);
}
#endif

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
    // The error code is read straight after the failed write, since a later system call could
    // replace it.
    if (!WindowsConsole::write(stream, text))
        printFailed(stream, ::GetLastError());
    return;
#endif
    StandardStreams::write(stream, text.toLocal8Bit());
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
    // Registering Qt's options keeps the parser from refusing them as unknown. An option takes a
    // value only once it has a value name, so that name is set from the table's flag.
    for (const QtOption &qt : kQtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name));
        if (qt.takesValue)
            option.setValueName(QStringLiteral("valor"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        m_parser.addOption(option);
    }

    // parse() neither prints nor ends the program, unlike process(), so the outcome can be kept in
    // m_request and m_problem. Both refusals return before the options are looked at: "--help
    // extra" is refused, not answered.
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
    // Help wins when both options are given. With neither, m_request keeps its initial Run.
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
    // Each arg() fills only the text it is called on, so %1 is the program's name in the first
    // piece and the example device in the second. The statuses listed at the end are plain text: a
    // change to kRefusedStatus or kNoDisplayStatus has to be made here as well.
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
        + tr("  1  El puerto 1 no se pudo abrir al iniciar, se perdió la comunicación con\n"
             "     el dispositivo, o no hay pantalla en la que mostrar la ventana.\n"
             "  2  La línea de órdenes tiene una opción o un argumento que no conoce, o pide\n"
             "     una plataforma que Qt no tiene (-platform, QT_QPA_PLATFORM).\n"
             "  5  No se pudo escribir en la salida estándar o en la de errores (un disco\n"
             "     lleno, una salida cerrada).\n");
}

QString CommandLine::versionText() const
{
    return QCoreApplication::applicationName() + QLatin1Char(' ')
        + QCoreApplication::applicationVersion() + QLatin1Char('\n');
}

// Only of use when request() is Refuse; otherwise m_problem is empty.
QString CommandLine::refusal() const
{
    return refusalLine(m_problem);
}

QString CommandLine::refusalLine(const QString &problem)
{
    // Both values go into one arg() call, which replaces the markers in a single pass. A "%1" that
    // the user typed, and that is now inside the problem, therefore stays as typed instead of
    // turning into the program's name.
    return tr("%1: %2 Pruebe «%1 --help» para ver las opciones.")
               .arg(QCoreApplication::applicationName(), problem)
        + QLatin1Char('\n');
}

QString CommandLine::unknownPlatform(const QString &value, const QString &namedBy,
                                     const QStringList &available)
{
    // The separator alone chooses the wording: "foo" is named as one platform, "foo;bar" as
    // several.
    const QString problem = value.contains(QLatin1Char(';'))
        ? tr("Qt no tiene ninguna de las plataformas «%1» que pide %2.").arg(value, namedBy)
        : tr("Qt no tiene la plataforma «%1» que pide %2.").arg(value, namedBy);
    const QString has = available.isEmpty()
        ? tr("No se encontró ninguna plataforma de Qt.")
        : tr("Sus plataformas son: %1.").arg(available.join(QLatin1String(", ")));
    return refusalLine(problem + QLatin1Char(' ') + has);
}

QtCommandLine::QtCommandLine(int argc, char **argv)
{
    for (int i = 0; i < argc; ++i) {
        const QByteArrayView word(argv[i]);
        // Qt reads "--name" as "-name", and a value only as the word after its option.
        const QByteArrayView name = word.startsWith("--") ? word.sliced(2)
            : word.startsWith('-')                        ? word.sliced(1)
                                                          : QByteArrayView();
        // Only the first '=' splits, so "--title=A=B" becomes "-title" and "A=B".
        const qsizetype equals = name.indexOf('=');
        const QtOption *option = qtOption(equals < 0 ? name : name.first(equals));
        // The program's name, unknown words and options without a value go through unchanged, even
        // with a '=' in them.
        if (i == 0 || !option || !option->takesValue) {
            m_words.emplace_back(word.toByteArray());
        } else if (equals >= 0) {
            m_words.push_back('-' + name.first(equals).toByteArray());
            m_words.push_back(name.sliced(equals + 1).toByteArray());
        } else {
            m_words.emplace_back(word.toByteArray());
            // The value is copied without being looked at, so one that begins with a dash is not
            // mistaken for an option. An option that comes last is passed on without a value.
            if (i + 1 < argc)
                m_words.emplace_back(argv[++i]);
        }
    }
    // The pointers are taken once the list is complete. They lead into the buffers of m_words,
    // which must stay unchanged for as long as argv() is in use.
    for (QByteArray &word : m_words)
        m_pointers.push_back(word.data());
    // By the C convention argv ends with a null pointer, which m_argc does not count.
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

QtCommandLine::Platforms QtCommandLine::platforms() const
{
    Platforms platforms;
    platforms.pluginPath = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    // The constructor has already split "-platform=xcb" into two words, so a name can be compared
    // whole here. The count starts at 1 to pass over the program's name.
    for (std::size_t i = 1; i < m_words.size(); ++i) {
        const QByteArrayView word(m_words[i]);
        const QByteArrayView name = word.startsWith("--") ? word.sliced(2)
            : word.startsWith('-')                        ? word.sliced(1)
                                                          : QByteArrayView();
        const QtOption *option = qtOption(name);
        if (!option || !option->takesValue || i + 1 >= m_words.size())
            continue;
        // Steps over the value, so that in "-title -display" the second word is a title and not an
        // X server option.
        ++i;
        // Qt takes the last one given.
        if (name == "platform") {
            platforms.value = m_words[i];
            platforms.namedBy = QStringLiteral("-platform");
        } else if (name == "platformpluginpath") {
            // Replaces the folder read from the environment above.
            platforms.pluginPath = QString::fromLocal8Bit(m_words[i]);
        } else if (name == "display") {
            platforms.displayOption = true;
        }
    }
    // The variable counts only when the command line gave no platform, or an empty one.
    if (platforms.value.isEmpty() && !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        platforms.value = qgetenv("QT_QPA_PLATFORM");
        platforms.namedBy = QStringLiteral("QT_QPA_PLATFORM");
    }
    return platforms;
}

std::optional<QtCommandLine::UnknownPlatform> QtCommandLine::unknownPlatform() const
{
    const Platforms named = platforms();
    // Tests what named the platform rather than the value, so an empty value after -platform still
    // counts as named unless the variable replaced it.
    if (named.namedBy.isEmpty())
        return std::nullopt;
    // Qt's own folder is among those Qt looks in, whatever else is named: a platform found there
    // is there, and the start need not read every plugin for it.
    for (const QByteArray &name : platformNames(named.value)) {
        if (!name.isEmpty() && PlatformPlugins::inQtFolder(QString::fromLatin1(name)))
            return std::nullopt;
    }
    const QStringList available = PlatformPlugins::available(named.pluginPath);
    // One known name is enough, as Qt goes through the list in turn.
    for (const QByteArray &name : platformNames(named.value)) {
        if (!name.isEmpty() && available.contains(QString::fromLatin1(name)))
            return std::nullopt;
    }
    // The value is given back whole, with its options and separators, so that the message shows
    // what was asked for.
    return UnknownPlatform{QString::fromLocal8Bit(named.value), named.namedBy, available};
}

QStringList QtCommandLine::missingDisplay() const
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    const Platforms named = platforms();
    QByteArray platforms = named.value;
    // With no platform named, the list Qt would try by itself is put in its place, so the loop
    // below treats both cases alike.
    if (platforms.isEmpty())
        platforms = qgetenv("XDG_SESSION_TYPE") == "wayland" ? "wayland;xcb" : "xcb";

    // -display names an X server by itself, so DISPLAY need not be set.
    const bool x11 = named.displayOption || !qEnvironmentVariableIsEmpty("DISPLAY");
    // Without WAYLAND_DISPLAY, a Wayland client tries the compositor's usual socket.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // One of the three is enough. For the socket, with XDG_RUNTIME_DIR at /run/user/1000, only the
    // existence of /run/user/1000/wayland-0 is checked; no connection is tried.
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_SOCKET")
        || (!runtime.isEmpty() && QFileInfo::exists(runtime + QLatin1String("/wayland-0")));
    QStringList missing;
    // The first platform that can start empties the answer. With only DISPLAY set, "wayland;xcb"
    // first notes WAYLAND_DISPLAY, then reaches xcb and returns an empty list; with neither
    // display there, both variables are returned. Empty names decide nothing.
    for (const QByteArray &name : platformNames(platforms)) {
        if (name == "xcb" && !x11) {
            if (!missing.contains(QLatin1String("DISPLAY")))
                missing.append(QStringLiteral("DISPLAY"));
        } else if (name.startsWith("wayland") && !wayland) {
            // Several names can begin with "wayland", as in "wayland;wayland-egl", but the
            // variable is to be listed once.
            if (!missing.contains(QLatin1String("WAYLAND_DISPLAY")))
                missing.append(QStringLiteral("WAYLAND_DISPLAY"));
        } else if (!name.isEmpty()) {
            return {};
        }
    }
    return missing;
#else
    return {};
#endif
}

QString CommandLine::noDisplay(const QStringList &missing)
{
    // missingDisplay lists each of its two variables at most once, and answer does not come here
    // with an empty list, so a size other than one means both.
    const QString why = missing.size() == 1
        ? tr("la variable %1 no está definida").arg(missing.constFirst())
        : tr("ni DISPLAY ni WAYLAND_DISPLAY están definidas");
    return tr("Error: no se encontró ninguna pantalla en la que mostrar la ventana (%1). La "
              "consulta sin ventana, «%2 --consultar», no necesita pantalla.")
               .arg(why, QCoreApplication::applicationName())
        + QLatin1Char('\n');
}

std::optional<int> CommandLine::answer(int &argc, char **argv)
{
    // This first reading serves only for its request. Its texts are thrown away with the object,
    // as no translations are installed yet.
    const auto run = [argc, argv] {
        // Started with no arguments, as from a menu, there is nothing to read.
        if (argc <= 1)
            return true;
        // The list is built by hand because QCoreApplication::arguments() needs an application
        // object.
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments.append(QString::fromLocal8Bit(argv[i]));
        return CommandLine(arguments).request() == Request::Run;
    };
    if (run()) {
        const QtCommandLine forQt(argc, argv);
        // The platform has to be checked before the display: missingDisplay takes a name it does
        // not know for a platform that needs no display, and would let it through.
        if (const auto unknown = forQt.unknownPlatform()) {
            print(stderr, unknownPlatform(unknown->value, unknown->namedBy, unknown->available));
            return kRefusedStatus;
        }
        const QStringList missing = forQt.missingDisplay();
        if (missing.isEmpty())
            return std::nullopt;
        print(stderr, noDisplay(missing));
        return kNoDisplayStatus;
    }

    // No display is needed to answer, so no GUI application is made for it.
    QCoreApplication core(argc, argv);
    // Must come before the second reading, because the CommandLine constructor fetches its
    // description and any refusal text while it runs.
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
    // Should the second reading ask for a run after all, the caller goes on as after the first.
    case Request::Run:
        break;
    }
    return std::nullopt;
}
