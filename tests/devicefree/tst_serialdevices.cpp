// The Com list's devices, found from the system's description of its terminals (Linux's sysfs)
// without opening any of them.
#include "link/serialdevices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestSerialDevices : public QObject
{
    Q_OBJECT

private slots:
    void fromSysfs();
};

namespace {

// One terminal in a made-up /sys/class/tty: a device behind it or not, a serial-core type or
// none, the name its uevent gives its device file, and that file in the made-up /dev.
void addTerminal(const QDir &root, const QString &name, bool device, const QByteArray &type,
                 const QString &deviceName, bool deviceFile)
{
    const QString here = QStringLiteral("class/tty/") + name;
    QVERIFY(root.mkpath(here));
    if (device)
        QVERIFY(root.mkpath(here + QStringLiteral("/device")));
    auto write = [&](const QString &file, const QByteArray &text) {
        QFile out(root.filePath(here + QLatin1Char('/') + file));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text);
    };
    if (!type.isNull())
        write(QStringLiteral("type"), type + '\n');
    write(QStringLiteral("uevent"),
          "MAJOR=4\nMINOR=65\nDEVNAME=" + deviceName.toLocal8Bit() + "\nDEVMODE=0660\n");
    if (deviceFile) {
        const QString path = root.filePath(QStringLiteral("dev/") + deviceName);
        QVERIFY(QFileInfo(path).dir().mkpath(QStringLiteral(".")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

} // namespace

void TestSerialDevices::fromSysfs()
{
    QTemporaryDir sys;
    QVERIFY(sys.isValid());
    const QDir root(sys.path());
    // A 16550 (type 4), a place for one with no UART behind it (type 0), two more ports in the
    // order a person counts them, a USB adapter and a modem (no serial-core type), a console and
    // a pseudo-terminal master (no device), and a device whose file is missing.
    addTerminal(root, QStringLiteral("ttyS0"), true, "4", QStringLiteral("ttyS0"), true);
    addTerminal(root, QStringLiteral("ttyS1"), true, "0", QStringLiteral("ttyS1"), true);
    addTerminal(root, QStringLiteral("ttyS10"), true, "4", QStringLiteral("ttyS10"), true);
    addTerminal(root, QStringLiteral("ttyS2"), true, "4", QStringLiteral("ttyS2"), true);
    addTerminal(root, QStringLiteral("ttyUSB0"), true, QByteArray(), QStringLiteral("ttyUSB0"), true);
    addTerminal(root, QStringLiteral("ttyACM0"), true, QByteArray(), QStringLiteral("ttyACM0"), true);
    addTerminal(root, QStringLiteral("tty0"), false, QByteArray(), QStringLiteral("tty0"), true);
    addTerminal(root, QStringLiteral("ptmx"), false, QByteArray(), QStringLiteral("ptmx"), true);
    addTerminal(root, QStringLiteral("ttyUSB1"), true, QByteArray(), QStringLiteral("ttyUSB1"), false);
    // The device file's name comes from uevent, which may differ from the class entry's.
    addTerminal(root, QStringLiteral("rfcomm0"), true, QByteArray(), QStringLiteral("bt/rfcomm0"), true);

    const QString dev = root.filePath(QStringLiteral("dev"));
    const QStringList expected{dev + "/bt/rfcomm0", dev + "/ttyACM0", dev + "/ttyS0",
                               dev + "/ttyS2",      dev + "/ttyS10",  dev + "/ttyUSB0"};
    QCOMPARE(SerialDevices::fromSysfs(root.filePath(QStringLiteral("class/tty")), dev), expected);
}

QTEST_GUILESS_MAIN(TestSerialDevices)
#include "tst_serialdevices.moc"
