// The serial line against a real pseudo-terminal, the test playing the device on its far side.
#include "testbytes.h"
#include "link/kerneltermios.h"
#include "link/portopening.h"
#include "link/seriallink.h"
#include "otherspeeds.h"
#include "ptydevice.h"
#include "simulator/ioctlstandin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include <atomic>
#include <cerrno>

#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The terminal whose DTR an adapter refuses to raise, as a failing USB adapter or a driver
// does, with an error other than "no modem lines"; 0 while no test asks for it.
std::atomic<dev_t> g_dtrRefusedOn{0};
// The terminal on which TCGETS2 fails, with this errno, as on a system without termios2 (an old
// kernel, qemu-user); 0 while no test asks for it.
std::atomic<dev_t> g_termios2MissingOn{0};
std::atomic<int> g_termios2Error{0};
// The terminal whose RTS the test follows, and where the requests left it: up from the open
// on, as the kernel raises it at every open of a tty. A pty has no RTS, but the requests show.
std::atomic<dev_t> g_rtsFollowedOn{0};
std::atomic<bool> g_rtsUp{true};

// The terminal on which every request that changes the line is counted, as another program
// holding it would see them; 0 while no test asks for it.
std::atomic<dev_t> g_changesWatchedOn{0};
std::atomic<int> g_changes{0};
// Whether this test has lock folders of its own (a mount namespace with a fresh /run/lock), where
// it may plant what would hang or mislead another program on the machine.
bool g_privateLockFolders = false;

bool onTerminal(int fd, dev_t device)
{
    struct stat file {};
    return device != 0 && ::fstat(fd, &file) == 0 && file.st_rdev == device;
}

// The requests that set a line, its modes or its modem lines, or flush it.
bool changesTheLine(unsigned long request)
{
    for (const unsigned long changing : {TCSETS, TCSETSW, TCSETSF, TCFLSH, TCSBRK, TCXONC, TIOCEXCL,
                                         TIOCNXCL, TIOCMBIS, TIOCMBIC, TIOCMSET, TIOCSBRK}) {
        if (request == changing)
            return true;
    }
    // TCSETS2, TCSETSW2 and TCSETSF2, whose numbers also hold the size of struct termios2.
    const unsigned long number = request & 0xFFFF;
    return number >= ('T' << 8 | 0x2B) && number <= ('T' << 8 | 0x2D);
}

// Named after this test program, so that tests running side by side never meet on its lock
// file, which Qt takes before it finds that the device is missing.
const QString kMissingDevice =
    QStringLiteral("/dev/recepcion-no-such-device-%1").arg(QCoreApplication::applicationPid());

PortId com1(const PtyDevice &device)
{
    return PortId{QStringLiteral("Com 1"), device.path(), 1};
}

// Opens the link as port 1 on the device's line.
bool openOn(SerialLink &link, const PtyDevice &device)
{
    if (!device.isValid())
        return false;
    link.setPort(com1(device));
    return link.setPortOpen(true);
}

// Lets the event loop make the given number of passes without waiting in any, so that whatever
// was already on its way (a second report of one fault, say) has had its chance to arrive.
void runEventPasses(int passes)
{
    for (int i = 0; i < passes; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// Qt SerialPort sets the modem lines, and the read-back reads the line, through the C library's
// ioctl; this one, in the test program, stands in front of it and refuses DTR, or fails TCGETS2,
// on the chosen terminal, and follows RTS on another. Everything else goes to the C library as it is.
int ioctlStandIn(int fd, unsigned long request, void *argument, IoctlStandIn::Next real)
{
    const auto on = [fd](dev_t device) { return onTerminal(fd, device); };
    if (changesTheLine(request) && on(g_changesWatchedOn.load()))
        ++g_changes;
    if (request == TIOCMBIS && argument && (*static_cast<const int *>(argument) & TIOCM_DTR)
        && on(g_dtrRefusedOn.load())) {
        errno = EIO;
        return -1;
    }
    if ((request == TIOCMBIS || request == TIOCMBIC || request == TIOCMSET) && argument
        && on(g_rtsFollowedOn.load())) {
        const bool rts = *static_cast<const int *>(argument) & TIOCM_RTS;
        if (request == TIOCMSET)
            g_rtsUp = rts;
        else if (rts)
            g_rtsUp = request == TIOCMBIS;
    }
    if (request == KernelTermios::readRequest() && on(g_termios2MissingOn.load())) {
        errno = g_termios2Error.load();
        return -1;
    }
    return real(fd, request, argument);
}

// Qt sets the line through the C library's tcsetattr(), which does not call ioctl().
extern "C" int tcsetattr(int fd, int action, const termios *line) noexcept
{
    using SetLine = int (*)(int, int, const termios *);
    static const auto real = reinterpret_cast<SetLine>(dlsym(RTLD_NEXT, "tcsetattr"));
    if (onTerminal(fd, g_changesWatchedOn.load()))
        ++g_changes;
    return real(fd, action, line);
}

extern "C" int tcflush(int fd, int queue) noexcept
{
    using Flush = int (*)(int, int);
    static const auto real = reinterpret_cast<Flush>(dlsym(RTLD_NEXT, "tcflush"));
    if (onTerminal(fd, g_changesWatchedOn.load()))
        ++g_changes;
    return real(fd, queue);
}

class TestLink : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void openSetsTheLine_data();
    void openSetsTheLine();
    void outputSendsEveryByteInOrder();
    void emptyOutputSendsNothing();
    void inputTakesEverythingInOrder();
    void overflowIsCounted();
    void deviceGone();
    void closeReleasesTheDevice_data();
    void closeReleasesTheDevice();
    void portHeldElsewhere_data();
    void portHeldElsewhere();
    void portHeldByAnotherProgram_data();
    void portHeldByAnotherProgram();
    void heldLineIsNotTouched_data();
    void heldLineIsNotTouched();
    void pushedBackBytesWait();
    void readThatFindsNothing();
    void emptyVariableOpensNothing_data();
    void emptyVariableOpensNothing();
    void refusedDtr_data();
    void refusedDtr();
    void rtsFollowsTheFlowControl_data();
    void rtsFollowsTheFlowControl();
    void openFailure_data();
    void openFailure();
    void openWithoutPermission();
    void lockNameTooLong_data();
    void lockNameTooLong();
    void applySettings_data();
    void applySettings();
    void flagsLeftByAnotherProgram_data();
    void flagsLeftByAnotherProgram();
    void readBackWithoutTermios2_data();
    void readBackWithoutTermios2();
    void switchPort();
    void switchToMissingDevice();
    void openingOnItsOwnThread_data();
    void openingOnItsOwnThread();
};

void TestLink::cleanup()
{
    qunsetenv("RECEPCION_COM1");
}

void TestLink::openSetsTheLine_data()
{
    QTest::addColumn<bool>("chosenWhileClosed");
    QTest::addColumn<uint>("speed");
    QTest::addColumn<bool>("twoStopBits");

    QTest::newRow("the program's defaults") << false << uint(B9600) << false;
    QTest::newRow("settings chosen while closed") << true << uint(B4800) << true;
}

void TestLink::openSetsTheLine()
{
    QFETCH(bool, chosenWhileClosed);
    PtyDevice device;
    QVERIFY2(device.isValid(), qPrintable(device.errorString()));
    // Port 1 is read from the environment when the link is made.
    qputenv("RECEPCION_COM1", device.path().toLocal8Bit());
    SerialLink link;
    QCOMPARE(link.port(), com1(device));
    QSignalSpy failed(&link, &SerialLink::lineFailed);
    QVERIFY(failed.isValid());
    if (chosenWhileClosed) {
        LineSettings chosen;
        chosen.baudRate = 4800;
        chosen.stopBits = QSerialPort::TwoStop;
        QCOMPARE(link.applySettings(chosen), std::nullopt);
        QCOMPARE(link.settings(), chosen);
    }

    // A pseudo-terminal refuses DTR and RTS, as lines without modem control do: no fault.
    QVERIFY2(link.setPortOpen(true), qPrintable(link.failureMessage()));
    QVERIFY(link.portOpen());
    QVERIFY(link.failureMessage().isEmpty());

    const termios line = device.lineSettings();
    QTEST(uint(cfgetospeed(&line)), "speed");
    QTEST(uint(cfgetispeed(&line)), "speed");
    QTEST(bool(line.c_cflag & CSTOPB), "twoStopBits");
    // A pseudo-terminal always reads back 8 data bits and no parity, whatever the port asked for.
    QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
    QVERIFY(!(line.c_cflag & PARENB));
    QVERIFY(!(line.c_cflag & CRTSCTS));
    QVERIFY(!(line.c_iflag & (IXON | IXOFF)));

    // The refused DTR and RTS must not come back later as a lost line: the port still reads, and
    // a report already queued would arrive within these passes.
    device.write("!");
    QTRY_VERIFY2(link.inBufferCount() == 1, "waited for a byte from the device");
    runEventPasses(50);
    QCOMPARE(failed.count(), 0);
    QVERIFY(link.portOpen());
}

void TestLink::outputSendsEveryByteInOrder()
{
    PtyDevice device;
    SerialLink link;
    QVERIFY2(openOn(link, device), qPrintable(device.errorString() + link.failureMessage()));

    const QByteArray bytes = allBytes();
    QVERIFY(link.output(bytes));
    QTRY_VERIFY2(device.received().size() >= bytes.size(), "waited for 256 bytes at the device");
    QCOMPARE(device.received(), bytes);
}

void TestLink::emptyOutputSendsNothing()
{
    PtyDevice device;
    SerialLink link;
    QVERIFY2(openOn(link, device), qPrintable(device.errorString() + link.failureMessage()));

    QVERIFY(link.output(QByteArray()));
    QVERIFY(link.output("Z"));
    QTRY_VERIFY2(!device.received().isEmpty(), "waited for the byte after the empty output");
    QCOMPARE(device.received(), QByteArray("Z"));
}

void TestLink::inputTakesEverythingInOrder()
{
    PtyDevice device;
    SerialLink link;
    QVERIFY2(openOn(link, device), qPrintable(device.errorString() + link.failureMessage()));

    // Every value, NUL and the software handshake bytes among them, and then more NULs.
    const QByteArray first = allBytes();
    const QByteArray second("\0\0Z\0", 4);
    device.write(first);
    QTRY_VERIFY2(link.inBufferCount() == first.size(), "waited for the first piece");
    device.write(second);
    QTRY_VERIFY2(link.inBufferCount() == first.size() + second.size(), "waited for the second piece");

    QCOMPARE(link.input(), first + second);
    QCOMPARE(link.inBufferCount(), 0);
    QCOMPARE(link.input(), QByteArray());
    QCOMPARE(link.lostCount(), 0);
}

void TestLink::overflowIsCounted()
{
    PtyDevice device;
    SerialLink link;
    QVERIFY2(openOn(link, device), qPrintable(device.errorString() + link.failureMessage()));

    constexpr qsizetype kExtra = 1000;
    // A piece that does not divide the capacity, so that the buffer fills in the middle of one.
    constexpr qsizetype kPiece = 1000;
    QByteArray flood(SerialLink::kReceiveCapacity + kExtra, Qt::Uninitialized);
    for (qsizetype i = 0; i < flood.size(); ++i)
        flood[i] = char(i % 251);

    // The pseudo-terminal holds only a few kilobytes and the fixture's write waits until all of
    // its bytes are in; the link reads in this same thread, so each piece goes only after the
    // link has taken (or counted as lost) everything before it.
    qsizetype sent = 0;
    QTimer feeder;
    connect(&feeder, &QTimer::timeout, this, [&] {
        if (link.inBufferCount() + link.lostCount() < sent)
            return;
        const QByteArray piece = flood.mid(sent, kPiece);
        device.write(piece);
        sent += piece.size();
        if (sent == flood.size())
            feeder.stop();
    });
    feeder.start(0);
    QTRY_VERIFY2_WITH_TIMEOUT(sent == flood.size() && link.lostCount() == kExtra,
                              qPrintable(QStringLiteral("waited for the flood: %1 sent, %2 kept, %3 lost")
                                             .arg(sent)
                                             .arg(link.inBufferCount())
                                             .arg(link.lostCount())),
                              20000);

    QCOMPARE(link.inBufferCount(), SerialLink::kReceiveCapacity);
    QVERIFY2(link.input() == flood.left(SerialLink::kReceiveCapacity),
             "the buffer keeps the first bytes and drops the latest");
    QCOMPARE(link.takeLostCount(), kExtra);
    QCOMPARE(link.takeLostCount(), 0);

    // Taken, the buffer has room again.
    device.write("X");
    QTRY_VERIFY2(link.inBufferCount() == 1, "waited for a byte after the buffer was emptied");
    QCOMPARE(link.lostCount(), 0);
    QCOMPARE(link.input(), QByteArray("X"));
}

void TestLink::deviceGone()
{
    PtyDevice device;
    SerialLink link;
    QVERIFY2(openOn(link, device), qPrintable(device.errorString() + link.failureMessage()));
    const QString path = device.path();
    QSignalSpy failed(&link, &SerialLink::lineFailed);
    QVERIFY(failed.isValid());

    // Bytes still inside the pseudo-terminal when it hangs up are dropped by the kernel; what the
    // link has taken must outlive the fault.
    device.write("last");
    QTRY_VERIFY2(link.inBufferCount() == 4, "waited for the last bytes before the hang-up");
    device.hangUp();
    QVERIFY2(failed.wait(5000), "waited for the link to report the lost line");
    QVERIFY(!link.portOpen());
    runEventPasses(50);
    QCOMPARE(failed.count(), 1);

    const QString message = failed.at(0).at(0).toString();
    QVERIFY2(message.contains(QStringLiteral("Se perdió la comunicación")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("Com 1")), qPrintable(message));
    QVERIFY2(message.contains(path), qPrintable(message));
    // A pseudo-terminal goes from the system with its device side. What the system said last is
    // left over from something else after a hang-up, and stays out of the message.
    QVERIFY2(message.contains(QStringLiteral("ya no existe")), qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("el sistema respondió")), qPrintable(message));
    QCOMPARE(link.failureMessage(), message);
    QCOMPARE(link.input(), QByteArray("last"));
    QVERIFY(!link.output("after"));
}

void TestLink::closeReleasesTheDevice_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("port closed") << false;
    QTest::newRow("link destroyed") << true;
}

void TestLink::closeReleasesTheDevice()
{
    QFETCH(bool, destroy);
    PtyDevice device;
    QVERIFY2(device.isValid(), qPrintable(device.errorString()));
    auto link = std::make_unique<SerialLink>();
    link->setPort(com1(device));
    QVERIFY2(link->setPortOpen(true), qPrintable(link->failureMessage()));

    if (destroy) {
        link.reset();
    } else {
        QVERIFY(link->setPortOpen(false));
        QVERIFY(!link->portOpen());
    }
    QVERIFY2(freeForOthers(device.path()), "the device and its lock were released at once");
}

void TestLink::portHeldElsewhere_data()
{
    QTest::addColumn<QString>("named");

    // However port 1's variable names the device, it is one device with one lock.
    QTest::newRow("by its path") << "path";
    QTest::newRow("by a bare name, as Qt opens it under /dev") << "bare";
    QTest::newRow("through a link") << "link";
}

void TestLink::portHeldElsewhere()
{
    QFETCH(QString, named);
    PtyDevice device;
    QVERIFY2(device.isValid(), qPrintable(device.errorString()));
    SerialLink first;
    first.setPort(com1(device));
    QVERIFY2(first.setPortOpen(true), qPrintable(first.failureMessage()));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString name = device.path();
    if (named == "bare") {
        name = device.path().mid(int(qstrlen("/dev/")));
    } else if (named == "link") {
        name = dir.filePath("com1");
        QVERIFY(QFile::link(device.path(), name));
    }
    qputenv("RECEPCION_COM1", name.toLocal8Bit());

    // Qt's lock file names the holding process, and a second port in the same process counts
    // as another holder: this is what a user meets when another program has the port.
    SerialLink second;
    QCOMPARE(second.port().device, device.path());
    QVERIFY(!second.setPortOpen(true));
    QVERIFY(!second.portOpen());
    const QString message = second.failureMessage();
    QVERIFY2(message.contains(QStringLiteral("Otro programa está usando el puerto")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("Com 1")), qPrintable(message));
    QVERIFY2(message.contains(device.path()), qPrintable(message));

    // The refused attempt left the first link as it was.
    QVERIFY(first.portOpen());
    QVERIFY(first.output("ok"));
    QTRY_VERIFY2(device.received() == "ok", "waited for the first link's bytes");
}

void TestLink::portHeldByAnotherProgram_data()
{
    QTest::addColumn<QString>("form");
    // The lock file's name: after the device's path, its base name, or a link's path.
    QTest::addColumn<QString>("named");
    // Whether the process that the lock names runs, has ended, or is a zombie.
    QTest::addColumn<QString>("holder");

    // The text form that minicom, picocom and the lockdev library write.
    QTest::newRow("text lock of a live process") << "text" << "path" << "live";
    // Qt's own form, from a process of another name than this one: Qt judges a lock by the name.
    QTest::newRow("Qt's lock of a live process") << "qt" << "path" << "live";
    QTest::newRow("binary lock of a live process") << "binary" << "path" << "live";
    QTest::newRow("minicom's lock of a live process") << "minicom" << "path" << "live";
    QTest::newRow("a file in no known form") << "garbled" << "path" << "live";
    QTest::newRow("flock() on the device") << "flock" << "path" << "live";
    // The lock folder is writable by everyone: neither may hang the opening or be followed.
    QTest::newRow("a FIFO planted as the lock") << "fifo" << "path" << "live";
    QTest::newRow("a link to a terminal planted as the lock") << "symlink" << "path" << "live";
    // Another program made its lock a moment ago and writes its text only after we read it.
    QTest::newRow("a lock whose text comes after it was read") << "late" << "path" << "live";
    // cu writes its lock by the device's base name; minicom started through a link, by the link.
    QTest::newRow("text lock by the device's base name") << "text" << "base" << "live";
    QTest::newRow("text lock by a link's name") << "text" << "link" << "live";
    // Taken over at once, and said, as every serial program does with a lock whose process is gone.
    QTest::newRow("text lock of a process that ended") << "text" << "path" << "ended";
    QTest::newRow("minicom's lock of a process that ended") << "minicom" << "path" << "ended";
    QTest::newRow("binary lock of a process that ended") << "binary" << "path" << "ended";
    QTest::newRow("text lock that ended, beside a fresh .rmlock") << "rmlock" << "path" << "ended";
    QTest::newRow("text lock of a zombie") << "text" << "path" << "zombie";
}

void TestLink::portHeldByAnotherProgram()
{
    QFETCH(QString, form);
    QFETCH(QString, named);
    QFETCH(QString, holder);
    PtyDevice device;
    QVERIFY2(device.isValid(), qPrintable(device.errorString()));
    if (!QFileInfo(QStringLiteral("/run/lock")).isWritable())
        QSKIP("needs a writable /run/lock, as on Debian and Ubuntu");
    if (!g_privateLockFolders && (form == "fifo" || form == "symlink" || form == "late"))
        QSKIP("plants its lock only in a /run/lock of its own: needs root, for a mount namespace");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString lockFile = QStringLiteral("/run/lock/LCK..");
    if (named == "base") {
        lockFile += QFileInfo(device.path()).fileName();
    } else if (named == "link") {
        const QString link = dir.filePath("serial-by-id");
        QVERIFY(QFile::link(device.path(), link));
        lockFile += QString(link).replace('/', '_');
    } else {
        lockFile += device.path().mid(5).replace('/', '_');
    }

    // The other program: a process of the test's own that holds the port while it runs, under
    // a name longer than the system's 15 characters for a process, with a control sequence in it.
    const QString program = QStringLiteral("recepcion-serial\x1b[2J-holder");
    QVERIFY(QFile::copy(QStringLiteral("/bin/cat"), dir.filePath(program)));
    QVERIFY(QFile::setPermissions(dir.filePath(program), QFile::ReadOwner | QFile::ExeOwner));
    QProcess other;
    const auto endOther = qScopeGuard([&] {
        other.kill();
        other.waitForFinished();
        QFile::remove(lockFile);
        QFile::remove(lockFile + ".rmlock");
    });
    qint64 pid = 0;
    if (form == "flock") {
        other.start(QStringLiteral("flock"), {device.path(), QStringLiteral("-c"),
                                              QStringLiteral("echo held; exec cat")});
        QVERIFY2(other.waitForStarted(), "flock(1) from util-linux is needed");
        QVERIFY2(other.waitForReadyRead(5000), "waited for flock(1) to hold the device");
        pid = other.processId();
    } else if (holder == "zombie") {
        // A child that ended and that its parent, which runs on as the holder, never waits for.
        // The child ends only once the shell has become the holder: a shell may reap a child
        // that ended before it executed the holder, and then no zombie would be left.
        other.start(QStringLiteral("sh"),
                    {QStringLiteral("-c"),
                     QStringLiteral("holder=$(readlink -f \"$0\"); "
                                    "(while [ \"$(readlink /proc/$$/exe)\" != \"$holder\" ]; do sleep 0.01; done) & "
                                    "echo $!; exec \"$0\""),
                     dir.filePath(program)});
        QVERIFY2(other.waitForReadyRead(5000), "waited for the zombie's number");
        pid = other.readLine().trimmed().toLongLong();
        const auto zombie = [pid] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            return stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ");
        };
        QTRY_VERIFY2(zombie(), "waited for the holder's child to be a zombie");
    } else {
        other.start(dir.filePath(program), {});
        QVERIFY2(other.waitForStarted(), "waited for the other process");
        pid = other.processId();
        if (holder == "ended") {
            other.closeWriteChannel();
            QVERIFY2(other.waitForFinished(5000), "waited for the other process to end");
        }
    }
    QByteArray content;
    if (form == "text" || form == "rmlock" || form == "late")
        content = QByteArray::number(pid).rightJustified(10, ' ') + '\n';
    else if (form == "minicom")
        content = QByteArray::number(pid).rightJustified(10, ' ') + " minicom root\n";
    else if (form == "qt")
        content = QByteArray::number(pid) + "\nminicom\n" + QSysInfo::machineHostName().toUtf8() + '\n';
    else if (form == "binary")
        content = QByteArray(reinterpret_cast<const char *>(&pid), 4);
    else if (form == "garbled")
        content = "?\n";
    const auto plant = [&lockFile](const QByteArray &bytes) {
        QFile lock(lockFile);
        return lock.open(QIODevice::WriteOnly) && lock.write(bytes) == bytes.size();
    };
    // Another terminal of the test's own, which a reader that followed a link would open.
    PtyDevice elsewhere;
    if (form == "fifo") {
        QVERIFY2(::mkfifo(QFile::encodeName(lockFile).constData(), 0644) == 0, "made the FIFO");
    } else if (form == "symlink") {
        QVERIFY(QFile::link(elsewhere.path(), lockFile));
    } else if (form == "late") {
        QVERIFY(plant({}));
    } else if (form != "flock") {
        QVERIFY(plant(content));
    }
    if (form == "rmlock") {
        // Qt's own mark that a process is removing a stale lock: fresh, so Qt would wait 30 s.
        QFile mark(lockFile + ".rmlock");
        QVERIFY(mark.open(QIODevice::WriteOnly));
    }
    // What the other program's lock is: its bytes, or the kind of file that stands for it.
    const auto lockState = [&lockFile]() -> QByteArray {
        struct stat file {};
        if (::lstat(QFile::encodeName(lockFile).constData(), &file) != 0)
            return "none";
        if (!S_ISREG(file.st_mode))
            return QByteArray::number(uint(file.st_mode & S_IFMT));
        QFile lock(lockFile);
        return lock.open(QIODevice::ReadOnly) ? lock.readAll() : QByteArray("unreadable");
    };
    QByteArray planted = lockState();

    SerialLink link;
    link.setPort(com1(device));
    QSignalSpy notices(&link, &SerialLink::notice);
    QVERIFY(notices.isValid());
    bool opened = false;
    if (form == "late") {
        // The opening reads on its own thread; the text is written once it has read the file.
        struct stat made {};
        QVERIFY(::stat(QFile::encodeName(lockFile).constData(), &made) == 0);
        PortOpening opening(link.port(), link.settings());
        const auto read = [&] {
            struct stat now {};
            return ::stat(QFile::encodeName(lockFile).constData(), &now) == 0
                && (now.st_atim.tv_sec != made.st_atim.tv_sec
                    || now.st_atim.tv_nsec != made.st_atim.tv_nsec);
        };
        QTRY_VERIFY2(read(), "waited for the opening to read the empty lock");
        QVERIFY(plant(content));
        planted = lockState();
        opened = link.openFrom(opening);
    } else {
        opened = link.setPortOpen(true);
    }
    if (holder != "live") {
        QVERIFY2(opened, qPrintable(link.failureMessage()));
        QVERIFY2(notices.wait(5000), "waited for the notice that the stale lock was removed");
        const QString notice = notices.at(0).at(0).toString();
        for (const QString &part : {lockFile, QString::number(pid), QStringLiteral("ya no existe")})
            QVERIFY2(notice.contains(part), qPrintable(QStringLiteral("«%1» lacks «%2»").arg(notice, part)));
        QVERIFY(link.setPortOpen(false));
        QVERIFY2(!QFile::exists(lockFile), "the lock taken over goes with the port");
        return;
    }
    QVERIFY2(!opened, "a port that another program holds is not opened");
    const QString message = link.failureMessage();
    QStringList parts{QStringLiteral("Otro programa está usando el puerto"), device.path()};
    if (form != "flock")
        parts.append(lockFile);
    if (form != "garbled" && form != "fifo" && form != "symlink")
        parts.append(QString::number(pid));
    if (form != "garbled" && form != "fifo" && form != "symlink" && form != "flock")
        parts.append(QStringLiteral("recepcion-serial\\x1B[2J-holder"));
    for (const QString &part : parts)
        QVERIFY2(message.contains(part), qPrintable(QStringLiteral("«%1» lacks «%2»").arg(message, part)));
    QVERIFY2(!message.contains(QChar(0x1b)), "another user's bytes reach no terminal as they are");
    if (form == "flock")
        QVERIFY2(!QFile::exists(lockFile), "the refused port leaves no lock behind");
    else
        QCOMPARE(lockState(), planted);
}

void TestLink::heldLineIsNotTouched_data()
{
    QTest::addColumn<QString>("hold");

    // picocom, tio and miniterm hold the port with flock(); screen with the exclusive mode only,
    // which root's open passes and Qt's close would clear.
    QTest::newRow("flock() on the device") << "flock";
    QTest::newRow("exclusive mode") << "exclusive";
}

void TestLink::heldLineIsNotTouched()
{
    QFETCH(QString, hold);
    PtyDevice device;
    QVERIFY2(device.isValid(), qPrintable(device.errorString()));
    // The holder's line, at a speed of its own.
    termios line = device.lineSettings();
    cfsetspeed(&line, B19200);
    QVERIFY(::tcsetattr(device.terminal(), TCSANOW, &line) == 0);
    QProcess other;
    const auto endOther = qScopeGuard([&] {
        g_changesWatchedOn = 0;
        other.kill();
        other.waitForFinished();
        ::ioctl(device.terminal(), TIOCNXCL);
    });
    if (hold == "flock") {
        other.start(QStringLiteral("flock"), {device.path(), QStringLiteral("-c"),
                                              QStringLiteral("echo held; exec cat")});
        QVERIFY2(other.waitForStarted(), "flock(1) from util-linux is needed");
        QVERIFY2(other.waitForReadyRead(5000), "waited for flock(1) to hold the device");
    } else {
        int exclusive = 0;
        if (::ioctl(device.terminal(), TIOCEXCL) != 0
            || ::ioctl(device.terminal(), TIOCGEXCL, &exclusive) != 0 || !exclusive)
            QSKIP("this system cannot tell a terminal's exclusive mode (TIOCGEXCL)");
    }
    struct stat terminal {};
    QVERIFY(::fstat(device.terminal(), &terminal) == 0);
    g_changes = 0;
    g_changesWatchedOn = terminal.st_rdev;

    SerialLink link;
    link.setPort(com1(device));
    QVERIFY2(!link.setPortOpen(true), "a port that another program holds is not opened");
    const QString message = link.failureMessage();
    QVERIFY2(message.contains(QStringLiteral("Otro programa está usando el puerto")), qPrintable(message));
    QVERIFY2(message.contains(hold == "flock" ? QString::number(other.processId())
                                              : QStringLiteral("modo exclusivo")),
             qPrintable(message));
    g_changesWatchedOn = 0;
    QCOMPARE(g_changes.load(), 0);
    const termios after = device.lineSettings();
    QCOMPARE(uint(cfgetospeed(&after)), uint(B19200));
    if (hold == "exclusive") {
        int exclusive = 0;
        QVERIFY(::ioctl(device.terminal(), TIOCGEXCL, &exclusive) == 0);
        QVERIFY2(exclusive, "the holder's exclusive mode stays set");
    }
}

void TestLink::pushedBackBytesWait()
{
    PtyDevice device;
    SerialLink link;
    QVERIFY2(openOn(link, device), qPrintable(device.errorString() + link.failureMessage()));
    QSignalSpy failed(&link, &SerialLink::lineFailed);
    QVERIFY(failed.isValid());

    // A write that would block while the device holds the flow back is no fault of the line.
    device.holdOutput(true);
    QVERIFY(link.output("ab"));
    QVERIFY(link.output("cd"));
    runEventPasses(50);
    QVERIFY2(failed.isEmpty(), qPrintable(failed.isEmpty() ? QString() : failed.at(0).at(0).toString()));
    QVERIFY(link.portOpen());
    QVERIFY(device.received().isEmpty());

    device.holdOutput(false);
    QTRY_VERIFY2(device.received() == "abcd", "waited for the held bytes, in order, once the flow resumed");
    QVERIFY(link.output("e"));
    QTRY_VERIFY2(device.received() == "abcde", "waited for a byte after the flow resumed");
    device.write("x");
    QTRY_VERIFY2(link.inBufferCount() == 1, "waited for a byte from the device");
    QVERIFY(failed.isEmpty());
}

void TestLink::readThatFindsNothing()
{
    PtyDevice device;
    QVERIFY2(device.isValid(), qPrintable(device.errorString()));
    // Another reader on the same terminal, woken before the link by the same arrival, takes the
    // bytes first; root is not kept out by the exclusive mode.
    const int otherFd = ::dup(device.terminal());
    QVERIFY(otherFd >= 0);
    const auto closeOther = qScopeGuard([otherFd] { ::close(otherFd); });
    QByteArray taken;
    QSocketNotifier other(otherFd, QSocketNotifier::Read);
    connect(&other, &QSocketNotifier::activated, this, [&] {
        char buffer[256];
        const ssize_t n = ::read(otherFd, buffer, sizeof buffer);
        if (n > 0)
            taken.append(buffer, n);
    });
    SerialLink link;
    QVERIFY2(openOn(link, device), qPrintable(link.failureMessage()));
    QSignalSpy failed(&link, &SerialLink::lineFailed);
    QVERIFY(failed.isValid());

    device.write("stolen");
    QTRY_VERIFY2(taken == "stolen", "waited for the other reader to take the bytes");
    runEventPasses(50);
    QVERIFY2(failed.isEmpty(), qPrintable(failed.isEmpty() ? QString() : failed.at(0).at(0).toString()));
    QVERIFY(link.portOpen());

    // The link still reads what comes next.
    other.setEnabled(false);
    device.write("kept");
    QTRY_VERIFY2(link.inBufferCount() == 4, "waited for the bytes after the other reader stopped");
    QCOMPARE(link.input(), QByteArray("kept"));
}

void TestLink::emptyVariableOpensNothing_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("blanks") << QByteArray("  ");
}

void TestLink::emptyVariableOpensNothing()
{
    QFETCH(QByteArray, value);
    qputenv("RECEPCION_COM1", value);
    SerialLink link;

    QVERIFY(!link.setPortOpen(true));
    QVERIFY(!link.portOpen());
    const QString message = link.failureMessage();
    for (const char *part : {"Com 1", "RECEPCION_COM1", "vacía"})
        QVERIFY2(message.contains(QString::fromUtf8(part)), qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("/dev/ttyS0")), "the machine's first port is not offered");
}

void TestLink::refusedDtr_data()
{
    QTest::addColumn<bool>("adapterRefuses");
    // A pseudo-terminal has no modem lines at all, as some adapters: nothing to tell.
    QTest::newRow("no modem lines") << false;
    QTest::newRow("the adapter refuses") << true;
}

void TestLink::refusedDtr()
{
    QFETCH(bool, adapterRefuses);
    PtyDevice device;
    QVERIFY2(device.isValid(), qPrintable(device.errorString()));
    struct stat file {};
    QVERIFY(::stat(QFile::encodeName(device.path()).constData(), &file) == 0);
    g_dtrRefusedOn = adapterRefuses ? file.st_rdev : 0;
    const auto stopRefusing = qScopeGuard([] { g_dtrRefusedOn = 0; });
    SerialLink link;
    QSignalSpy notices(&link, &SerialLink::notice);
    QSignalSpy failures(&link, &SerialLink::lineFailed);
    QVERIFY(notices.isValid() && failures.isValid());

    QVERIFY2(openOn(link, device), qPrintable(link.failureMessage()));
    // The line carries data either way.
    QVERIFY(link.output("ok"));
    QTRY_VERIFY2(device.received() == "ok", "waited for the bytes");
    runEventPasses(3);
    QVERIFY(failures.isEmpty());
    QCOMPARE(notices.size(), adapterRefuses ? 1 : 0);
    if (adapterRefuses) {
        const QString message = notices.at(0).at(0).toString();
        for (const char *part : {"Com 1", "DTR", "sigue abierto"})
            QVERIFY2(message.contains(QString::fromUtf8(part)), qPrintable(message));
    }
}

void TestLink::rtsFollowsTheFlowControl_data()
{
    QTest::addColumn<QSerialPort::FlowControl>("atOpen");
    QTest::addColumn<QSerialPort::FlowControl>("then");
    QTest::addColumn<bool>("rtsUp");

    QTest::newRow("no flow control") << QSerialPort::NoFlowControl << QSerialPort::NoFlowControl << false;
    QTest::newRow("RTS/CTS from the open") << QSerialPort::HardwareControl << QSerialPort::HardwareControl << true;
    QTest::newRow("RTS/CTS chosen on the open line") << QSerialPort::NoFlowControl << QSerialPort::HardwareControl << true;
}

// Under RTS/CTS a device that obeys its CTS sends only while RTS is up.
void TestLink::rtsFollowsTheFlowControl()
{
    QFETCH(QSerialPort::FlowControl, atOpen);
    QFETCH(QSerialPort::FlowControl, then);
    PtyDevice device;
    QVERIFY2(device.isValid(), qPrintable(device.errorString()));
    struct stat file {};
    QVERIFY(::stat(QFile::encodeName(device.path()).constData(), &file) == 0);
    g_rtsUp = true;
    g_rtsFollowedOn = file.st_rdev;
    const auto stopFollowing = qScopeGuard([] { g_rtsFollowedOn = 0; });
    SerialLink link;
    LineSettings settings;
    settings.flowControl = atOpen;
    QCOMPARE(link.applySettings(settings), std::nullopt);
    QVERIFY2(openOn(link, device), qPrintable(link.failureMessage()));
    settings.flowControl = then;
    QCOMPARE(link.applySettings(settings), std::nullopt);

    QTEST(g_rtsUp.load(), "rtsUp");
    QVERIFY(link.output("ok"));
    QTRY_VERIFY2(device.received() == "ok", "waited for bytes on the line");
}

void TestLink::openFailure_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("advice");

    // A numbered port points the user at its variable; a device typed by its path, at its name.
    QTest::newRow("Com 1") << "Com 1" << 1 << "RECEPCION_COM1";
    QTest::newRow("Com 4") << "Com 4" << 4 << "RECEPCION_COM4";
    QTest::newRow("named by its path") << kMissingDevice << 0 << "Compruebe su nombre";
}

void TestLink::openFailure()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(QString, advice);
    SerialLink link;
    link.setPort(PortId{name, kMissingDevice, number});

    QVERIFY(!link.setPortOpen(true));
    QVERIFY(!link.portOpen());
    const QString message = link.failureMessage();
    for (const QString &part : {name, kMissingDevice, QStringLiteral("no existe"), advice})
        QVERIFY2(message.contains(part), qPrintable(QStringLiteral("«%1» lacks «%2»").arg(message, part)));
    QVERIFY(!link.output("x"));
}

void TestLink::openWithoutPermission()
{
    if (geteuid() == 0)
        QSKIP("root may open any device; run the tests as a normal user to check this message");
    PtyDevice device;
    QVERIFY2(device.isValid(), qPrintable(device.errorString()));
    QVERIFY2(QFile::setPermissions(device.path(), QFileDevice::Permissions()),
             "the pseudo-terminal belongs to the user who made it");
    SerialLink link;
    link.setPort(com1(device));

    QVERIFY(!link.setPortOpen(true));
    const QString message = link.failureMessage();
    QVERIFY2(message.contains(QStringLiteral("No tiene permiso")), qPrintable(message));
    QVERIFY2(message.contains(device.path()), qPrintable(message));
}

void TestLink::lockNameTooLong_data()
{
    QTest::addColumn<bool>("present");
    QTest::newRow("a device at a long path") << true;
    QTest::newRow("a long path with no device") << false;
}

void TestLink::lockNameTooLong()
{
    QFETCH(bool, present);
    // The lock file's name is the device's path: past 255 bytes the system cannot make it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QString(200, u'd'));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QLatin1Char('/') + QString(60, u'p');
    PtyDevice device;
    if (present) {
        QVERIFY2(device.isValid(), qPrintable(device.errorString()));
        struct stat file {};
        QVERIFY(::stat(QFile::encodeName(device.path()).constData(), &file) == 0);
        if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, file.st_rdev) != 0)
            QSKIP("making a device node takes root");
    }
    SerialLink link;
    link.setPort(PortId{path, path, 0});

    QVERIFY(!link.setPortOpen(true));
    const QString message = link.failureMessage();
    QVERIFY2(!message.contains(QStringLiteral("Otro programa")), qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("dialout")), qPrintable(message));
    QVERIFY2(message.contains(present ? QStringLiteral("255 bytes") : QStringLiteral("no existe")),
             qPrintable(message));
}

void TestLink::applySettings_data()
{
    QTest::addColumn<qint32>("baudRate");
    QTest::addColumn<QSerialPort::DataBits>("dataBits");
    QTest::addColumn<QSerialPort::Parity>("parity");
    QTest::addColumn<QSerialPort::StopBits>("stopBits");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<uint>("speed");
    QTest::addColumn<bool>("twoStopBits");

    QTest::newRow("1200 bit/s, two stop bits") << 1200 << QSerialPort::Data8 << QSerialPort::NoParity
                                               << QSerialPort::TwoStop << true << uint(B1200) << true;
    QTest::newRow("115200 bit/s") << 115200 << QSerialPort::Data8 << QSerialPort::NoParity
                                  << QSerialPort::OneStop << true << uint(B115200) << false;
    // Outside the standard codes the kernel holds the speed in bit/s, and it is read back so.
    QTest::newRow("250000 bit/s") << 250000 << QSerialPort::Data8 << QSerialPort::NoParity
                                  << QSerialPort::OneStop << true << uint(KernelTermios::otherSpeedCode()) << false;
    // The parsers never give a speed of 0, but the port must refuse it rather than hang up.
    QTest::newRow("speed zero") << 0 << QSerialPort::Data8 << QSerialPort::NoParity
                                << QSerialPort::OneStop << false << uint(B9600) << false;
    // A Linux pseudo-terminal forces 8 data bits and no parity on every change of its line.
    // glibc's tcsetattr reads the line back and refuses with "Invalid argument" when the data
    // bits, the parity or the receiver flag did not take, and looks at no other flag, nor at the
    // speed; so these rows show refusals here, where a real serial port takes them.
    QTest::newRow("7 data bits") << 9600 << QSerialPort::Data7 << QSerialPort::NoParity
                                 << QSerialPort::OneStop << false << uint(B9600) << false;
    QTest::newRow("even parity") << 9600 << QSerialPort::Data8 << QSerialPort::EvenParity
                                 << QSerialPort::OneStop << false << uint(B9600) << false;
    // The speed takes before the data bits are refused: it must be put back.
    QTest::newRow("new speed with 7 data bits") << 1200 << QSerialPort::Data7 << QSerialPort::EvenParity
                                                << QSerialPort::TwoStop << false << uint(B9600) << false;
}

void TestLink::applySettings()
{
    QFETCH(qint32, baudRate);
    QFETCH(QSerialPort::DataBits, dataBits);
    QFETCH(QSerialPort::Parity, parity);
    QFETCH(QSerialPort::StopBits, stopBits);
    QFETCH(bool, accepted);
    PtyDevice device;
    SerialLink link;
    QVERIFY2(openOn(link, device), qPrintable(device.errorString() + link.failureMessage()));
    QSignalSpy failed(&link, &SerialLink::lineFailed);
    QVERIFY(failed.isValid());
    const LineSettings before = link.settings();
    const LineSettings wanted{baudRate, dataBits, parity, stopBits};

    const std::optional<SettingRefusal> refusal = link.applySettings(wanted);
    // Under an emulator without TCSETS2 (qemu-user) a speed that only BOTHER holds cannot be set,
    // and the refusal is the emulator's; a real kernel takes it.
    QFETCH(uint, speed);
    if (refusal && accepted && speed == 0010000 /* BOTHER */) {
        if (const std::optional<QString> reason = otherSpeedsRefused(device.path()))
            QSKIP(qPrintable(QStringLiteral("this system sets no speed outside the termios codes (%1); "
                                            "the port refused: %2").arg(*reason, refusal->detail)));
    }
    QCOMPARE(refusal.has_value(), !accepted);
    if (refusal)
        QVERIFY2(!refusal->detail.isEmpty(), "a refusal gives its reason");
    QCOMPARE(link.settings(), accepted ? wanted : before);

    const termios line = device.lineSettings();
    QTEST(uint(cfgetospeed(&line)), "speed");
    QTEST(uint(cfgetispeed(&line)), "speed");
    QTEST(bool(line.c_cflag & CSTOPB), "twoStopBits");

    // Either way the line still carries data, and a refusal is no fault of the line.
    QVERIFY(link.portOpen());
    QVERIFY(link.output("ok"));
    QTRY_VERIFY2(device.received() == "ok", "waited for bytes after the change");
    runEventPasses(50);
    QCOMPARE(failed.count(), 0);
}

void TestLink::flagsLeftByAnotherProgram_data()
{
    QTest::addColumn<bool>("leftWhileOpen");
    // Another program left the line in mark parity (PARENB, PARODD and CMSPAR; a pty drops
    // PARENB, keeps the other two), and the one after it finds the line so.
    QTest::newRow("before the open") << false;
    QTest::newRow("before a change of the open line") << true;
}

// Qt sets parity by PARENB and PARODD and leaves CMSPAR as it finds it, so that even parity
// would run as space; every flag the catalog has for a setting is put on the line by the link.
void TestLink::flagsLeftByAnotherProgram()
{
    QFETCH(bool, leftWhileOpen);
    PtyDevice device;
    QVERIFY2(device.isValid(), qPrintable(device.errorString()));
    const auto leaveMarkParity = [&device] {
        termios line {};
        QVERIFY(::tcgetattr(device.terminal(), &line) == 0);
        line.c_cflag |= PARENB | PARODD | CMSPAR;
        line.c_cflag &= ~CRTSCTS;
        // The pty drops PARENB, and glibc's tcsetattr says so with EINVAL: the rest took, but
        // for CMSPAR under qemu-user, which passes no such flag.
        ::tcsetattr(device.terminal(), TCSANOW, &line);
        QVERIFY(::tcgetattr(device.terminal(), &line) == 0);
        QVERIFY2(line.c_cflag & PARODD, "the pty keeps PARODD");
    };
    SerialLink link;
    if (!leftWhileOpen)
        leaveMarkParity();
    QVERIFY2(openOn(link, device), qPrintable(link.failureMessage()));
    if (leftWhileOpen) {
        leaveMarkParity();
        const LineSettings changed{1200, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop};
        QCOMPARE(link.applySettings(changed), std::nullopt);
    }

    const termios line = device.lineSettings();
    QVERIFY2(!(line.c_cflag & (PARODD | CMSPAR)),
             qPrintable(QStringLiteral("the line still has %1%2")
                            .arg(line.c_cflag & PARODD ? "PARODD " : "", line.c_cflag & CMSPAR ? "CMSPAR" : "")));
    QCOMPARE(uint(cfgetospeed(&line)), uint(leftWhileOpen ? B1200 : B9600));
    QVERIFY(link.output("ok"));
    QTRY_VERIFY2(device.received() == "ok", "waited for bytes on the line");
}

void TestLink::readBackWithoutTermios2_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("missing");

    // How systems without termios2 answer: the line is then read back through termios.
    QTest::newRow("ENOSYS, as qemu-user 7.2") << ENOSYS << true;
    QTest::newRow("ENOTTY, as qemu-user 10") << ENOTTY << true;
    QTest::newRow("EINVAL, as an old kernel") << EINVAL << true;
    // Any other failure is the line's own, and no reading at all.
    QTest::newRow("EIO") << EIO << false;
}

void TestLink::readBackWithoutTermios2()
{
    QFETCH(int, error);
    QFETCH(bool, missing);
    PtyDevice device;
    QVERIFY2(device.isValid(), qPrintable(device.errorString()));
    struct stat file {};
    QVERIFY(::stat(QFile::encodeName(device.path()).constData(), &file) == 0);
    g_termios2Error = error;
    g_termios2MissingOn = file.st_rdev;
    const auto stopFailing = qScopeGuard([] { g_termios2MissingOn = 0; });
    SerialLink link;

    if (!missing) {
        QVERIFY(!openOn(link, device));
        const QString message = link.failureMessage();
        QVERIFY2(message.contains(qt_error_string(EIO)), qPrintable(message));
        return;
    }
    // The open's own read-back passes through termios, and so does a change to a speed it names.
    QVERIFY2(openOn(link, device), qPrintable(link.failureMessage()));
    const LineSettings named{1200, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::TwoStop};
    QCOMPARE(link.applySettings(named), std::nullopt);
    termios line = device.lineSettings();
    QCOMPARE(uint(cfgetospeed(&line)), uint(B1200));

    // A speed that only termios2 can hold could never be read back: refused as unverifiable,
    // before the line is touched.
    const std::optional<SettingRefusal> refusal =
        link.applySettings(LineSettings{250000, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::TwoStop});
    QVERIFY(refusal.has_value());
    QCOMPARE(refusal->kind, SettingRefusal::Kind::Driver);
    QVERIFY2(refusal->detail.contains(QStringLiteral("no se podría comprobar")), qPrintable(refusal->detail));
    QVERIFY(refusal->stuckAt.isEmpty());
    QCOMPARE(link.settings(), named);
    line = device.lineSettings();
    QCOMPARE(uint(cfgetospeed(&line)), uint(B1200));
    QVERIFY(link.output("ok"));
    QTRY_VERIFY2(device.received() == "ok", "waited for bytes after the refusal");
}

void TestLink::switchPort()
{
    PtyDevice first;
    PtyDevice second;
    QVERIFY2(first.isValid() && second.isValid(), qPrintable(first.errorString() + second.errorString()));
    SerialLink link;
    link.setPort(com1(first));
    QVERIFY2(link.setPortOpen(true), qPrintable(link.failureMessage()));
    first.write("ab");
    QTRY_VERIFY2(link.inBufferCount() == 2, "waited for bytes from the first device");

    const PortId next{QStringLiteral("Com 2"), second.path(), 2};
    const std::optional<QString> refusal = link.switchPort(next);
    QVERIFY2(!refusal, qPrintable(refusal.value_or(QString())));
    QCOMPARE(link.port(), next);
    QVERIFY(link.portOpen());
    QVERIFY2(freeForOthers(first.path()), "the first device was released");

    QVERIFY(link.output("X"));
    QTRY_VERIFY2(second.received() == "X", "waited for the output at the second device");
    second.write("c");
    QTRY_VERIFY2(link.inBufferCount() == 3, "waited for a byte from the second device");
    QCOMPARE(link.input(), QByteArray("abc"));
    QCOMPARE(first.received(), QByteArray());
}

void TestLink::switchToMissingDevice()
{
    PtyDevice device;
    SerialLink link;
    QVERIFY2(openOn(link, device), qPrintable(device.errorString() + link.failureMessage()));
    QSignalSpy failed(&link, &SerialLink::lineFailed);
    QVERIFY(failed.isValid());
    device.write("ab");
    QTRY_VERIFY2(link.inBufferCount() == 2, "waited for bytes from the device");

    const std::optional<QString> refusal = link.switchPort(PortId{QStringLiteral("Com 2"), kMissingDevice, 2});
    QVERIFY2(refusal, "switching to a missing device fails");
    for (const QString &part : {QStringLiteral("Com 2"), kMissingDevice, QStringLiteral("no existe"),
                                QStringLiteral("RECEPCION_COM2")})
        QVERIFY2(refusal->contains(part), qPrintable(QStringLiteral("«%1» lacks «%2»").arg(*refusal, part)));

    QCOMPARE(link.port(), com1(device));
    QVERIFY(link.portOpen());
    QVERIFY(link.output("Y"));
    QTRY_VERIFY2(device.received() == "Y", "waited for the output at the old device");
    QCOMPARE(link.input(), QByteArray("ab"));
    runEventPasses(50);
    QCOMPARE(failed.count(), 0);
}

void TestLink::openingOnItsOwnThread_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("open line") << "open";
    QTest::newRow("missing device") << "missing";
    QTest::newRow("port held") << "held";
    QTest::newRow("another port asked") << "other";
}

// The start's opening, made on a thread of its own and taken by the link: the port then works
// as one the link opened itself, and a failure reads as the link's own would.
void TestLink::openingOnItsOwnThread()
{
    QFETCH(QString, situation);
    PtyDevice device;
    QVERIFY2(device.isValid(), qPrintable(device.errorString()));
    SerialLink holder;
    if (situation == "held") {
        holder.setPort(com1(device));
        QVERIFY2(holder.setPortOpen(true), qPrintable(holder.failureMessage()));
    }
    const PortId asked = situation == "missing" ? PortId{QStringLiteral("Com 1"), kMissingDevice, 1}
                                           : com1(device);
    SerialLink link;
    link.setPort(situation == "other" ? PortId{QStringLiteral("Com 1"), device.path(), 0} : asked);
    SerialLink direct;
    direct.setPort(link.port());

    PortOpening opening(asked, LineSettings());
    const bool opened = link.openFrom(opening);
    if (situation == "missing" || situation == "held") {
        QVERIFY(!opened);
        QVERIFY(!direct.setPortOpen(true));
        QCOMPARE(link.failureMessage(), direct.failureMessage());
        return;
    }
    QVERIFY2(opened, qPrintable(link.failureMessage()));
    QVERIFY(link.failureMessage().isEmpty());
    QVERIFY(link.output("ok"));
    QTRY_VERIFY2(device.received() == "ok", "waited for the link's bytes at the device");
    // Bytes from the device come through the event loop of the link's thread.
    device.write("AB");
    QTRY_VERIFY2(link.inBufferCount() == 2, "waited for two bytes from the device");
    QCOMPARE(link.input(), QByteArray("AB"));
    // Once taken, the opening has nothing more to give.
    QVERIFY(std::holds_alternative<QString>(opening.take()));
}

// Lock folders of the test's own, when it may make them: a mount namespace of its own, made
// while the program has one thread only, with a fresh /run/lock (and /var/lock, where it is no
// link to it). Every access to a file there changes its access time, so that a test sees when a
// lock was read.
bool privateLockFolders()
{
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0
        || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return false;
    }
    for (const char *folder : {"/run/lock", "/var/lock"}) {
        struct stat file {};
        if (::lstat(folder, &file) != 0 || !S_ISDIR(file.st_mode))
            continue;
        if (::mount("tmpfs", folder, "tmpfs", MS_NOSUID | MS_NODEV | MS_STRICTATIME, "mode=1777") != 0)
            return false;
    }
    return true;
}

int main(int argc, char *argv[])
{
    g_privateLockFolders = privateLockFolders();
    QCoreApplication app(argc, argv);
    TestLink test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_link.moc"
