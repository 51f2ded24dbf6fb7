#pragma once

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <optional>
#include <vector>

// What the command line asks of the program. The program has two options of its own, -h/--help
// and -v/--version, and no arguments; it also lets Qt's standard options (-platform, -style,
// -reverse, ...) through, for the application object to take later. Reading needs no
// application object, so a bad command line is refused before any window, display or port.
class CommandLine
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)

public:
    enum class Request { Run, Help, Version, Refuse };

    // The exit status for a command line the program does not understand.
    static constexpr int kRefusedStatus = 2;
    // The exit status for a window with no display to show it on, as for a port that cannot be
    // opened at start: the program could not start.
    static constexpr int kNoDisplayStatus = 1;

    // The arguments as the program got them, the program's own name first.
    explicit CommandLine(const QStringList &arguments);

    Request request() const { return m_request; }

    // The answer to --help: what the program does, its options, the variables that choose the
    // ports, and its exit statuses.
    QString helpText() const;
    // The answer to --version: the name and the version, on one line.
    QString versionText() const;
    // One line for a bad command line: what is wrong, and where to look.
    QString refusal() const;
    // What is said when the window has no display; missing names the variables that would name
    // one (QtCommandLine::missingDisplay).
    static QString noDisplay(const QStringList &missing);
    // One line for platforms that Qt does not have: the value as given, what named it
    // (-platform or QT_QPA_PLATFORM) and the platforms that Qt has.
    static QString unknownPlatform(const QString &value, const QString &namedBy,
                                   const QStringList &available);

    // Answers --help, --version and a bad command line on standard output or standard error and
    // gives the exit status; gives nothing when the program is to run. The texts come from a
    // Qt core application made only for the answer, with Qt's Spanish catalogues installed. A
    // window that Qt's platform could not show for want of a display is refused here too, and
    // so is a platform that Qt does not have, before Qt loads the platform and ends the program
    // itself, in English.
    static std::optional<int> answer(int &argc, char **argv);

private:
    // The line of a refusal: the problem, and where to look.
    static QString refusalLine(const QString &problem);

    QCommandLineParser m_parser;
    Request m_request = Request::Run;
    QString m_problem;
};

// The command line as Qt's application object is to read it, once CommandLine has let it
// through. Qt takes the value of one of its options only as the next word, and passes over
// "--platform=offscreen" or "-title=Banco": it would start on its default platform, without a
// display, or with another title. Such a value is split from its option here.
class QtCommandLine
{
public:
    QtCommandLine(int argc, char **argv);

    // For QApplication, which keeps both for its whole life.
    int &argc() { return m_argc; }
    char **argv() { return m_pointers.data(); }

    QStringList arguments() const;

    // When every platform Qt would try for the window (the last -platform, or QT_QPA_PLATFORM,
    // or its default, xcb, with Wayland first in a Wayland session) needs a display and none is
    // there: the variables that would name one, DISPLAY for X11 and WAYLAND_DISPLAY for Wayland.
    // Empty when a display is there, when a platform needs none (offscreen, vnc, eglfs, ...) or
    // is unknown here, and on Windows, which has no such check.
    QStringList missingDisplay() const;

    // Platforms named for the window (by the last -platform, else by QT_QPA_PLATFORM, a list
    // tried in turn) of which Qt has none, as Qt would end for want of them.
    struct UnknownPlatform
    {
        QString value;
        QString namedBy;
        QStringList available;
    };
    // Nothing when Qt has one of them, or when none is named and Qt picks its own.
    std::optional<UnknownPlatform> unknownPlatform() const;

private:
    // What chooses Qt's platform: the list named for it and by what (both empty when Qt picks
    // its own), whether -display names an X server, and the folder of -platformpluginpath or
    // QT_QPA_PLATFORM_PLUGIN_PATH.
    struct Platforms
    {
        QByteArray value;
        QString namedBy;
        bool displayOption = false;
        QString pluginPath;
    };
    Platforms platforms() const;

    std::vector<QByteArray> m_words;
    std::vector<char *> m_pointers;
    int m_argc = 0;
};
