// Reading the command line: the program's own options, Qt's standard options let through with
// their values, and everything else refused with one line that names it, a platform that Qt does
// not have too.
#include "toolkit/commandline.h"

#include <QTest>

// Makes the enum known to QMetaType, which carries it from addColumn<Request> to QFETCH. QFETCH
// needs the very type the column was declared with.
Q_DECLARE_METATYPE(CommandLine::Request)

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void request_data();
    void request();
    void qtReadsTheValues_data();
    void qtReadsTheValues();
    void unknownPlatform_data();
    void unknownPlatform();
    void cleanup();
};

void TestCommandLine::initTestCase()
{
    // Refusal lines are expected to begin with this name. Unless it is set, Qt takes the
    // application name from the executable, which here is the test's.
    QCoreApplication::setApplicationName(QStringLiteral("recepcion-serial"));
}

// Each row gives the words after the program name, what the program should then do and, for a
// refusal, the text its line must contain.
void TestCommandLine::request_data()
{
    using Request = CommandLine::Request;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Request>("expected");
    // For a refusal: a word its line must name, so that the user sees what was wrong.
    QTest::addColumn<QString>("named");

    // A row that leaves out the last argument gets an empty string. request() never looks at it
    // unless a refusal is expected, and there an empty one would match any line, so each Refuse
    // row has to give its word.
    const auto row = [](const char *name, const QStringList &arguments, Request expected,
                        const char *named = "") {
        QTest::newRow(name) << arguments << expected << QString::fromUtf8(named);
    };
    row("nothing", {}, Request::Run);
    row("-h", {"-h"}, Request::Help);
    row("--help", {"--help"}, Request::Help);
    row("-v", {"-v"}, Request::Version);
    row("--version", {"--version"}, Request::Version);
    row("help wins over version", {"--version", "--help"}, Request::Help);
    // Mixes options that take the next word, options with '=' and options with no value at all.
    // Were -reverse thought to take a value, it would swallow -qwindowtitle and leave "Banco 3" as
    // a stray argument, which is refused.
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
    // The word offscreen belongs to -platform, so it is no stray argument and -h is still reached.
    row("help after Qt's options", {"-platform", "offscreen", "-h"}, Request::Help);
    // Qt takes the word after -qwindowtitle as the title, whatever it looks like.
    row("the value of Qt's option is not ours", {"-qwindowtitle", "--help"}, Request::Run);

    row("unknown option", {"--puerto=3"}, Request::Refuse, "puerto");
    row("unknown one letter", {"-x"}, Request::Refuse, "x");
    // Not read as -h and -v together: the whole group is refused, and named whole.
    row("letters run together", {"-hv"}, Request::Refuse, "hv");
    row("argument", {"/dev/ttyUSB0"}, Request::Refuse, "/dev/ttyUSB0");
    // One line names both arguments, joined by a comma, rather than one line for each.
    row("two arguments", {"a", "b"}, Request::Refuse, "a, b");
    // After "--" nothing is an option any more, so --help is a plain argument here and is refused
    // like one.
    row("argument after the end of options", {"--", "--help"}, Request::Refuse, "--help");
    row("Qt's option without its value", {"-platform"}, Request::Refuse, "platform");
    row("value given to --version", {"--version=2"}, Request::Refuse, "version");
    // QCommandLineParser's own help option brings --help-all along; this program refuses it as
    // unknown.
    row("Qt's help on its own options is not offered", {"--help-all"}, Request::Refuse,
        "help-all");
    // The whole command line is checked before help is granted, so a mistake is reported even when
    // --help stands beside it.
    row("bad option wins over help", {"--bogus", "--help"}, Request::Refuse, "bogus");
}

void TestCommandLine::request()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Request, expected);
    QFETCH(QString, named);

    // The list begins with the program's name, as argv does; without it the first real argument
    // would take that place.
    const CommandLine line(QStringList{QStringLiteral("recepcion-serial")} + arguments);
    QCOMPARE(line.request(), expected);
    if (expected != CommandLine::Request::Refuse)
        return;
    const QString refusal = line.refusal();
    // Ending in a newline and having just one of them together mean a single complete line,
    // whatever text the user typed into it.
    QVERIFY2(refusal.endsWith(QLatin1Char('\n')) && refusal.count(QLatin1Char('\n')) == 1,
             qPrintable(QStringLiteral("not one line: ") + refusal));
    QVERIFY2(refusal.startsWith(QStringLiteral("recepcion-serial: ")), qPrintable(refusal));
    QVERIFY2(refusal.contains(named), qPrintable(refusal));
}

// The second column is what Qt should be handed. A word with its value after '=' is split in two
// and gets a single dash; the other words stay as typed, two dashes included.
void TestCommandLine::qtReadsTheValues_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("forQt");

    QTest::newRow("value after '='") << QStringList{"--platform=offscreen", "-title=Banco 3"}
                                     << QStringList{"-platform", "offscreen", "-title", "Banco 3"};
    // Only the first '=' separates: the value offscreen:fontengine=freetype keeps its own.
    QTest::newRow("value after '=', itself with '='")
        << QStringList{"--platform=offscreen:fontengine=freetype"}
        << QStringList{"-platform", "offscreen:fontengine=freetype"};
    QTest::newRow("value as the next word") << QStringList{"--platform", "offscreen", "-reverse"}
                                            << QStringList{"--platform", "offscreen", "-reverse"};
    // --style=fusion is the title here, so it must not be split although it looks like an option
    // with a value.
    QTest::newRow("a value that looks like an option")
        << QStringList{"-qwindowtitle", "--style=fusion"} << QStringList{"-qwindowtitle", "--style=fusion"};
    QTest::newRow("option without a value") << QStringList{"-nograb", "-testability"}
                                            << QStringList{"-nograb", "-testability"};
}

void TestCommandLine::qtReadsTheValues()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, forQt);
    arguments.prepend(QStringLiteral("recepcion-serial"));
    forQt.prepend(QStringLiteral("recepcion-serial"));
    // The words own the characters that argv points into, so they have to stay alive and unchanged
    // as long as line is in use.
    std::vector<QByteArray> words;
    std::vector<char *> argv;
    for (const QString &argument : arguments)
        words.push_back(argument.toLocal8Bit());
    for (QByteArray &word : words)
        argv.push_back(word.data());
    // A C argument vector ends in a null pointer that is not counted: for two arguments and the
    // program's name, argc is 3 and argv[3] is null. The count passed on is therefore taken from
    // arguments, not from argv.
    argv.push_back(nullptr);

    QtCommandLine line(int(arguments.size()), argv.data());
    QCOMPARE(line.arguments(), forQt);
    QCOMPARE(line.argc(), forQt.size());
    // The rewritten vector has to keep the same ending, at its new count: splitting two words
    // turns an argc of 3 into 5, and the null moves to argv[5].
    QCOMPARE(line.argv()[line.argc()], nullptr);
    // Qt's parser must still let through what Qt is given.
    QCOMPARE(CommandLine(line.arguments()).request(), CommandLine::Request::Run);
}

// Platforms can be named by the option or by the environment variable. The rows cover which of the
// two counts, and which part of the name is compared with the platforms Qt has.
void TestCommandLine::unknownPlatform_data()
{
    QTest::addColumn<QStringList>("arguments");
    // QT_QPA_PLATFORM, unset when empty.
    QTest::addColumn<QByteArray>("variable");
    // The platforms refused, as given, and what named them; empty when Qt has one of them.
    QTest::addColumn<QString>("unknown");
    QTest::addColumn<QString>("namedBy");

    QTest::newRow("none named") << QStringList() << QByteArray() << QString() << QString();
    QTest::newRow("one that Qt has") << QStringList{"-platform", "offscreen"} << QByteArray()
                                     << QString() << QString();
    // Neither the capitals nor the text after ':' count when the name is looked up.
    QTest::newRow("in capitals, with options after ':'")
        << QStringList{"--platform=OFFSCREEN:fontengine=freetype"} << QByteArray() << QString()
        << QString();
    // The variable may hold several names separated by ';', and one that Qt has is enough for the
    // list to pass.
    QTest::newRow("a list with one that Qt has") << QStringList() << QByteArray("bogus;offscreen")
                                                 << QString() << QString();
    // When the option is repeated the last one decides, so the earlier bogus does no harm.
    QTest::newRow("the last option has one") << QStringList{"-platform", "bogus", "-platform", "offscreen"}
                                             << QByteArray() << QString() << QString();
    QTest::newRow("an option that Qt has, over the variable")
        << QStringList{"-platform", "offscreen"} << QByteArray("bogus") << QString() << QString();
    QTest::newRow("no such platform") << QStringList{"-platform", "bogus"} << QByteArray()
                                      << "bogus" << "-platform";
    // The value is reported with its options, as the user wrote it, while the source is given as
    // -platform even when two dashes were typed.
    QTest::newRow("no such platform, after '='") << QStringList{"--platform=bogus:x=1"}
                                                 << QByteArray() << "bogus:x=1" << "-platform";
    QTest::newRow("the option, over a variable that Qt has")
        << QStringList{"-platform", "bogus"} << QByteArray("offscreen") << "bogus" << "-platform";
    QTest::newRow("in the variable") << QStringList() << QByteArray("bogus") << "bogus"
                                     << "QT_QPA_PLATFORM";
    // When no entry of the list will do, the list is reported whole, not just its first name.
    QTest::newRow("none of a list") << QStringList() << QByteArray("bogus;nada:x")
                                    << "bogus;nada:x" << "QT_QPA_PLATFORM";
}

void TestCommandLine::unknownPlatform()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, variable);
    QFETCH(QString, unknown);
    QFETCH(QString, namedBy);
    // An empty cell removes the variable instead of setting it to nothing, so the row runs as it
    // would for a user who never set it. This has to come before QtCommandLine is made.
    if (variable.isEmpty())
        qunsetenv("QT_QPA_PLATFORM");
    else
        qputenv("QT_QPA_PLATFORM", variable);
    arguments.prepend(QStringLiteral("recepcion-serial"));
    std::vector<QByteArray> words;
    std::vector<char *> argv;
    for (const QString &argument : arguments)
        words.push_back(argument.toLocal8Bit());
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const std::optional<QtCommandLine::UnknownPlatform> refused =
        QtCommandLine(int(arguments.size()), argv.data()).unknownPlatform();
    // No refusal is compared as an empty string, so the same check covers both kinds of row and a
    // wrong refusal shows the platform it named.
    QCOMPARE(refused ? refused->value : QString(), unknown);
    if (!refused)
        return;
    QCOMPARE(refused->namedBy, namedBy);
    // Qt's plugins were found where Qt looks for them: this test runs on offscreen.
    QVERIFY2(refused->available.contains(QStringLiteral("offscreen")),
             qPrintable(refused->available.join(QLatin1String(", "))));
    // The sentence is built from the refusal just received, so this checks the two halves
    // together: finding the unknown platform and telling the user about it.
    const QString line = CommandLine::unknownPlatform(refused->value, refused->namedBy,
                                                      refused->available);
    // The line has to give the value between «», what named it, and the platforms that could be
    // used instead.
    QVERIFY2(line.startsWith(QStringLiteral("recepcion-serial: ")) && line.count(u'\n') == 1
                 && line.contains(u'«' + unknown + u'»') && line.contains(namedBy)
                 && line.contains(QStringLiteral("offscreen")),
             qPrintable(line));
}

// Runs after every row. unknownPlatform() removes or replaces the variable, and without this the
// change would leak into the rows that follow.
void TestCommandLine::cleanup()
{
    // CTest runs every test on the offscreen platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

// A QCoreApplication loads no platform plugin, so the bogus names put in the variable reach only
// the code under test.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
