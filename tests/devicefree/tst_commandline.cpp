// Reading the command line: the program's own options, Qt's standard options let through with
// their values, and everything else refused with one line that names it.
#include "toolkit/commandline.h"

#include <QTest>

// Makes the enum a metatype, so that a data column can hold it and QFETCH can read it back. It has
// to stand at global scope, before the first such use.
Q_DECLARE_METATYPE(CommandLine::Request)

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test pairs each _data slot with the slot of the same name and runs that test once for
    // each row.
    void request_data();
    void request();
    void qtReadsTheValues_data();
    void qtReadsTheValues();
};

// Runs once before the other slots. request() expects every refusal to begin with this name.
void TestCommandLine::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("recepcion-serial"));
}

// Each row gives the words after the program name and the expected outcome.
void TestCommandLine::request_data()
{
    using Request = CommandLine::Request;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Request>("expected");
    // For a refusal: a word its line must name, so that the user sees what was wrong.
    QTest::addColumn<QString>("named");

    // Only rows that expect a refusal need the last argument, since request() returns before
    // comparing it for the others.
    const auto row = [](const char *name, const QStringList &arguments, Request expected,
                        const char *named = "") {
        QTest::newRow(name) << arguments << expected << QString::fromUtf8(named);
    };
    row("nothing", {}, Request::Run);
    row("-h", {"-h"}, Request::Help);
    row("--help", {"--help"}, Request::Help);
    row("-v", {"-v"}, Request::Version);
    row("--version", {"--version"}, Request::Version);
    // Version comes first in the words, so this shows that help wins by rank and not by position.
    row("help wins over version", {"--version", "--help"}, Request::Help);
    // Mixes values in the next word, values after '=' and options without a value. A value not
    // recognised as one, such as "offscreen", would count as a plain argument and turn the result
    // into a refusal.
    row("Qt's options with their values",
        {"-platform", "offscreen", "-style", "fusion", "-stylesheet=a.qss", "-reverse",
         "-qwindowtitle", "Banco 3", "-qwindowgeometry", "300x200+10+10", "-qwindowicon", "i.png",
         "-display", ":1", "-geometry", "300x200", "-session", "s1", "-platformtheme", "gtk3",
         "-plugin", "evdevmouse", "-platformpluginpath", "/opt/qt", "-widgetcount",
         "-qmljsdebugger=port:1234"},
        Request::Run);
    row("Qt's option after two dashes", {"--platform", "offscreen", "--style=fusion"},
        Request::Run);
    row("Qt's options for X11",
        {"-title", "Banco 3", "-name", "banco", "-visual", "0x21", "-icon", "i.png", "-nograb",
         "-dograb", "-testability"},
        Request::Run);
    row("Qt's option with its value after '='", {"--platform=offscreen", "-title=Banco"},
        Request::Run);
    row("help after Qt's options", {"-platform", "offscreen", "-h"}, Request::Help);
    // Qt takes the word after -qwindowtitle as the title, whatever it looks like.
    row("the value of Qt's option is not ours", {"-qwindowtitle", "--help"}, Request::Run);

    row("unknown option", {"--puerto=3"}, Request::Refuse, "puerto");
    row("unknown one letter", {"-x"}, Request::Refuse, "x");
    // Single letters are not bundled: -hv is one unknown option, not -h and -v, which would have
    // given Help.
    row("letters run together", {"-hv"}, Request::Refuse, "hv");
    row("argument", {"/dev/ttyUSB0"}, Request::Refuse, "/dev/ttyUSB0");
    row("two arguments", {"a", "b"}, Request::Refuse, "a, b");
    // After "--" even --help is a plain argument, and plain arguments are refused.
    row("argument after the end of options", {"--", "--help"}, Request::Refuse, "--help");
    row("Qt's option without its value", {"-platform"}, Request::Refuse, "platform");
    row("value given to --version", {"--version=2"}, Request::Refuse, "version");
    row("Qt's help on its own options is not offered", {"--help-all"}, Request::Refuse,
        "help-all");
    row("bad option wins over help", {"--bogus", "--help"}, Request::Refuse, "bogus");
}

// CommandLine gets the whole list with the program name first, as a program receives it. The
// refusal text is examined only when a refusal is expected.
void TestCommandLine::request()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Request, expected);
    QFETCH(QString, named);

    const CommandLine line(QStringList{QStringLiteral("recepcion-serial")} + arguments);
    QCOMPARE(line.request(), expected);
    if (expected != CommandLine::Request::Refuse)
        return;
    const QString refusal = line.refusal();
    // Both halves are needed: "a\nb\n" ends with a newline but has two, so it is not one line.
    QVERIFY2(refusal.endsWith(QLatin1Char('\n')) && refusal.count(QLatin1Char('\n')) == 1,
             qPrintable(QStringLiteral("not one line: ") + refusal));
    QVERIFY2(refusal.startsWith(QStringLiteral("recepcion-serial: ")), qPrintable(refusal));
    QVERIFY2(refusal.contains(named), qPrintable(refusal));
}

// The second column is the list QtCommandLine should hand on, again without the program name,
// which the test puts in front of both.
void TestCommandLine::qtReadsTheValues_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("forQt");

    // Splitting at '=' also reduces two dashes to one, whereas the row with the value as the next
    // word keeps its two dashes.
    QTest::newRow("value after '='") << QStringList{"--platform=offscreen", "-title=Banco 3"}
                                     << QStringList{"-platform", "offscreen", "-title", "Banco 3"};
    // Only the first '=' separates name and value; the later one stays inside the value.
    QTest::newRow("value after '=', itself with '='")
        << QStringList{"--platform=offscreen:fontengine=freetype"}
        << QStringList{"-platform", "offscreen:fontengine=freetype"};
    QTest::newRow("value as the next word") << QStringList{"--platform", "offscreen", "-reverse"}
                                            << QStringList{"--platform", "offscreen", "-reverse"};
    // The word after -qwindowtitle is its value, so it must not be split although it looks like an
    // option with '='.
    QTest::newRow("a value that looks like an option")
        << QStringList{"-qwindowtitle", "--style=fusion"} << QStringList{"-qwindowtitle", "--style=fusion"};
    QTest::newRow("option without a value") << QStringList{"-nograb", "-testability"}
                                            << QStringList{"-nograb", "-testability"};
}

// Builds a C-style argv from the row, passes it through QtCommandLine and compares the rewritten
// words. The first vector owns the bytes and the second only points into them, so both must live
// as long as line is used.
void TestCommandLine::qtReadsTheValues()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, forQt);
    arguments.prepend(QStringLiteral("recepcion-serial"));
    forQt.prepend(QStringLiteral("recepcion-serial"));
    std::vector<QByteArray> words;
    std::vector<char *> argv;
    for (const QString &argument : arguments)
        words.push_back(argument.toLocal8Bit());
    // The reference matters: data() of a loop copy would point to memory released at the end of
    // each turn.
    for (QByteArray &word : words)
        argv.push_back(word.data());
    // main's argv ends with a null pointer that argc does not count, hence the size of arguments
    // and not of argv below.
    argv.push_back(nullptr);

    QtCommandLine line(int(arguments.size()), argv.data());
    QCOMPARE(line.arguments(), forQt);
    QCOMPARE(line.argc(), forQt.size());
    // The rewritten list needs its own terminator, since it can be longer than the input: in the
    // first row 3 words become 5, so the null must be at index 5.
    QCOMPARE(line.argv()[line.argc()], nullptr);
    // Qt's parser must still let through what Qt is given.
    QCOMPARE(CommandLine(line.arguments()).request(), CommandLine::Request::Run);
}

// Creates a QCoreApplication only, so no display is needed and the platform options in the rows
// remain plain test data.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
