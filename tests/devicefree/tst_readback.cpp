// Reading the line back after a change: how a system's own description of the line reads as
// settings, how what the port kept is put into words, and the refusals built from it.
#include "link/linereadback.h"
#include "link/linkmessages.h"

#include <QTest>

#ifdef Q_OS_LINUX
#include "link/kerneltermios.h"

#include <termios.h>
#endif

using SettingCatalog::Line;

// Checks the path from a line's raw description to the words a user reads. Termios flags or the
// numbers of a comm state become a Line, whose fields may be unknown; that Line is compared with
// the LineSettings asked for, and the differences are put into words. Two more tests cover the
// limits tied to a driver's name and the full refusal message. The types are declared as metatypes
// so that they can be columns of test data, and each test takes its rows from its _data slot.
Q_DECLARE_METATYPE(LineSettings)
Q_DECLARE_METATYPE(Line)
Q_DECLARE_METATYPE(SettingRefusal)

namespace {

// Both parts show up in the expected messages, as "Com 1 (/dev/ttyS1)".
const PortId kPort{QStringLiteral("Com 1"), QStringLiteral("/dev/ttyS1")};

// Builds what was asked for. Flow control is not among the arguments, so these tests don't vary
// it.
LineSettings line(qint32 speed, QSerialPort::DataBits bits, QSerialPort::Parity parity,
                  QSerialPort::StopBits stop)
{
    return LineSettings{speed, bits, parity, stop};
}

// The same line as a system reads it back.
Line readBack(qint32 speed, QSerialPort::DataBits bits, QSerialPort::Parity parity,
              QSerialPort::StopBits stop)
{
    // Each of the four values is known here; rows with unknown ones write the Line out with
    // nullopt or empty braces.
    return Line{speed, bits, parity, stop};
}

} // namespace

class TestReadBack : public QObject
{
    Q_OBJECT

private slots:
    void fromTermios_data();
    void fromTermios();
    void fromCommState_data();
    void fromCommState();
    void kept_data();
    void kept();
    void driverQuirks_data();
    void driverQuirks();
    void refusalMessages_data();
    void refusalMessages();
};

void TestReadBack::fromTermios_data()
{
#ifdef Q_OS_LINUX
    // The code is the speed as it stands in c_cflag, while the speed column is the number in bit/s
    // given beside the flags.
    QTest::addColumn<uint>("code");
    QTest::addColumn<uint>("flags");
    QTest::addColumn<uint>("speed");
    QTest::addColumn<Line>("expected");

    // What is absent counts too: without PARENB there is no parity, and without CSTOPB there is
    // one stop bit. The 0 beside the code is not the speed expected.
    QTest::newRow("9600 8N1") << uint(B9600) << uint(CS8) << 0u
                              << readBack(9600, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop);
    // PARENB without PARODD is even parity.
    QTest::newRow("230400 7E2") << uint(B230400) << uint(CS7 | PARENB | CSTOPB) << 0u
                                << readBack(230400, QSerialPort::Data7, QSerialPort::EvenParity, QSerialPort::TwoStop);
    QTest::newRow("110 5O1") << uint(B110) << uint(CS5 | PARENB | PARODD) << 0u
                             << readBack(110, QSerialPort::Data5, QSerialPort::OddParity, QSerialPort::OneStop);
    // CMSPAR makes the parity bit fixed: with PARODD it is mark, and without it, as in the next
    // row, space.
    QTest::newRow("6 bits, mark") << uint(B1200) << uint(CS6 | PARENB | PARODD | CMSPAR) << 0u
                                  << readBack(1200, QSerialPort::Data6, QSerialPort::MarkParity, QSerialPort::OneStop);
    QTest::newRow("space") << uint(B1200) << uint(CS8 | PARENB | CMSPAR) << 0u
                           << readBack(1200, QSerialPort::Data8, QSerialPort::SpaceParity, QSerialPort::OneStop);
    // A speed outside the standard codes is given in bit/s beside the flags.
    QTest::newRow("250000, other speed") << KernelTermios::otherSpeedCode() << uint(CS8) << 250000u
                                         << readBack(250000, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop);
    // The speed beside a standard code is not the line's: the code is.
    QTest::newRow("code wins") << uint(B19200) << uint(CS8) << 57600u
                               << readBack(19200, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop);
#else
    // Skipping in the data slot keeps the test itself from running, so its empty body elsewhere
    // than on Linux doesn't count as a pass.
    QSKIP("termios is Linux's");
#endif
}

void TestReadBack::fromTermios()
{
#ifdef Q_OS_LINUX
    QFETCH(uint, code);
    QFETCH(uint, flags);
    QFETCH(uint, speed);
    // Built as a program would build it, with the other flags a real line carries.
    termios built{};
    // On the zeroed structure this sets CS8 and leaves c_iflag at 0, as it only clears input
    // flags.
    cfmakeraw(&built);
    // The size and speed fields are groups of bits, so they must be emptied before the row's
    // values are put in. Left in place, CS8 has both size bits set, and CS7 added to it would
    // still read as 8 data bits.
    built.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CBAUD);
    // CREAD and CLOCAL say nothing about speed or format, and must not change what is read.
    built.c_cflag |= flags | CREAD | CLOCAL | code;
    QFETCH(Line, expected);
    QCOMPARE(LineReadBack::fromTermios(built.c_cflag, built.c_iflag, speed), expected);
#endif
}

// These rows need no system header, since the comm state is given as plain numbers, so they run on
// every platform.
void TestReadBack::fromCommState_data()
{
    QTest::addColumn<uint>("baudRate");
    QTest::addColumn<uint>("byteSize");
    QTest::addColumn<uint>("parity");
    QTest::addColumn<uint>("stopBits");
    QTest::addColumn<Line>("expected");

    // Parity 0 is none, and stop bits 0 is one stop bit.
    QTest::newRow("9600 8N1") << 9600u << 8u << 0u << 0u
                              << readBack(9600, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop);
    // Stop bits 1 means one and a half here, whereas QSerialPort::OneStop has the value 1. A plain
    // cast to the enumeration would read the wrong setting.
    QTest::newRow("odd, 1.5 stop") << 1200u << 5u << 1u << 1u
                                   << readBack(1200, QSerialPort::Data5, QSerialPort::OddParity, QSerialPort::OneAndHalfStop);
    QTest::newRow("even, 2 stop") << 115200u << 7u << 2u << 2u
                                  << readBack(115200, QSerialPort::Data7, QSerialPort::EvenParity, QSerialPort::TwoStop);
    // The same goes for parity: 3 is mark here but QSerialPort::OddParity there, so each number
    // must be translated.
    QTest::newRow("mark") << 300u << 8u << 3u << 0u
                          << readBack(300, QSerialPort::Data8, QSerialPort::MarkParity, QSerialPort::OneStop);
    QTest::newRow("space") << 300u << 8u << 4u << 0u
                           << readBack(300, QSerialPort::Data8, QSerialPort::SpaceParity, QSerialPort::OneStop);
    // Values no setting has are not known, and must never read as one that was asked.
    QTest::newRow("unknown parity and stop bits")
        << 9600u << 8u << 9u << 7u << Line{9600, QSerialPort::Data8, std::nullopt, std::nullopt};
    // Each field is unknown on its own: 4 data bits leave the speed, parity and stop bits
    // readable.
    QTest::newRow("unknown data bits") << 9600u << 4u << 0u << 0u
                                       << Line{9600, std::nullopt, QSerialPort::NoParity, QSerialPort::OneStop};
    // The speed is passed on as a number, while 255, the largest a quint8 holds, names no setting
    // in the other three.
    QTest::newRow("nothing known") << 9600u << 255u << 255u << 255u << Line{9600, {}, {}, {}};
}

void TestReadBack::fromCommState()
{
    QFETCH(uint, baudRate);
    QFETCH(uint, byteSize);
    QFETCH(uint, parity);
    QFETCH(uint, stopBits);
    QFETCH(Line, expected);
    // Braces don't allow a silent narrowing from uint, hence the casts. No row goes above 255, so
    // they lose nothing.
    QCOMPARE(SettingCatalog::fromCommState({baudRate, quint8(byteSize), quint8(parity), quint8(stopBits)}),
             expected);
}

void TestReadBack::kept_data()
{
    QTest::addColumn<LineSettings>("asked");
    QTest::addColumn<Line>("taken");
    QTest::addColumn<QString>("expected");

    // The defaults must be 9600 8N1, the line that startRead describes, or the first row would
    // find a difference.
    const LineSettings start;
    const Line startRead = readBack(9600, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop);
    QTest::newRow("all taken") << start << startRead << QString();
    // The words give what the port has, 9600, and not the 230400 asked for.
    QTest::newRow("speed kept") << line(230400, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop)
                                << startRead << "9600 bit/s";
    QTest::newRow("stop bits kept") << line(9600, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::TwoStop)
                                    << startRead << "1 bit de parada";
    // Only the values that differ are listed: speed and data bits, joined by "y", but not the
    // parity and stop bits that agree.
    QTest::newRow("two kept") << line(1200, QSerialPort::Data7, QSerialPort::NoParity, QSerialPort::OneStop)
                              << startRead << "9600 bit/s y 8 bits de datos";
    // With more than two, commas come first and "y" goes before the last. The order is speed, data
    // bits, parity, stop bits.
    QTest::newRow("all kept") << line(1200, QSerialPort::Data7, QSerialPort::EvenParity, QSerialPort::TwoStop)
                              << startRead << "9600 bit/s, 8 bits de datos, sin paridad y 1 bit de parada";
    QTest::newRow("parity other than asked")
        << line(9600, QSerialPort::Data8, QSerialPort::MarkParity, QSerialPort::OneStop)
        << readBack(9600, QSerialPort::Data8, QSerialPort::OddParity, QSerialPort::OneStop) << "paridad impar";
    // An unknown value counts as different from the one asked, so a line that can't be read back
    // is not taken as changed. The speed agrees and is left out.
    QTest::newRow("values not known") << start << Line{9600, {}, {}, {}}
                                      << "un número de bits de datos desconocido, una paridad "
                                         "desconocida y un número de bits de parada desconocido";
}

void TestReadBack::kept()
{
    QFETCH(LineSettings, asked);
    QFETCH(Line, taken);
    QFETCH(QString, expected);
    // No difference comes back as nullopt, turned here into the empty string of the first row.
    QCOMPARE(SettingCatalog::kept(asked, taken).value_or(QString()), expected);
}

void TestReadBack::driverQuirks_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("speed");
    // An empty reason means that no refusal is expected; otherwise it is a piece the refusal must
    // contain.
    QTest::addColumn<QString>("reason");

    QTest::newRow("ftdi_sio, 5 bits") << "ftdi_sio" << 5 << 9600 << "8 bits de datos";
    QTest::newRow("ftdi_sio, 7 bits") << "ftdi_sio" << 7 << 9600 << "";
    QTest::newRow("ftdi_sio, 8 bits") << "ftdi_sio" << 8 << 9600 << "";
    QTest::newRow("ftdi_sio, 110 bit/s") << "ftdi_sio" << 8 << 110 << "184 bit/s";
    // The two sides of the limit: 183 bit/s is refused and 184, in the next row, is taken.
    QTest::newRow("ftdi_sio, 183 bit/s") << "ftdi_sio" << 8 << 183 << "184 bit/s";
    QTest::newRow("ftdi_sio, 184 bit/s") << "ftdi_sio" << 8 << 184 << "";
    // The same two values that ftdi_sio is refused for pass with another driver, so the limits
    // belong to the driver's name.
    QTest::newRow("serial8250, 5 bits, 110 bit/s") << "serial8250" << 5 << 110 << "";
    // With no driver name there is nothing to hold against the settings, and they pass.
    QTest::newRow("unknown driver, 5 bits") << "" << 5 << 9600 << "";
}

void TestReadBack::driverQuirks()
{
    QFETCH(QString, driver);
    QFETCH(int, dataBits);
    QFETCH(int, speed);
    QFETCH(QString, reason);
    LineSettings asked;
    asked.dataBits = QSerialPort::DataBits(dataBits);
    asked.baudRate = speed;
    const std::optional<QString> refusal = LineReadBack::quirkOf(driver, asked);
    // Checked before the text, so that both a missing refusal and an unexpected one fail.
    QCOMPARE(refusal.has_value(), !reason.isEmpty());
    if (refusal)
        QVERIFY2(refusal->contains(driver) && refusal->contains(reason), qPrintable(*refusal));
}

void TestReadBack::refusalMessages_data()
{
    QTest::addColumn<SettingRefusal>("refusal");
    QTest::addColumn<QString>("expected");

    // The system's text ends in a full stop, which is dropped because the text goes inside
    // brackets. The empty third value gives the closing line saying that the earlier settings
    // stand.
    QTest::newRow("the system refused")
        << SettingRefusal{SettingRefusal::Kind::System, QStringLiteral("Invalid argument."), {}}
        << "El puerto Com 1 (/dev/ttyS1) no acepta la velocidad de 230400 bit/s (el sistema "
           "respondió: Invalid argument).\nEl puerto sigue con la configuración anterior.";
    QTest::newRow("the port kept its speed")
        << SettingRefusal{SettingRefusal::Kind::NotKept, QStringLiteral("9600 bit/s"), {}}
        << "El puerto Com 1 (/dev/ttyS1) no acepta la velocidad de 230400 bit/s (el sistema dio "
           "el cambio por hecho, pero el puerto quedó así: 9600 bit/s).\nEl puerto sigue con la "
           "configuración anterior.";
    // The third value is what the port was left with when going back failed too. It replaces the
    // closing line with one that says so and asks for the settings to be chosen again.
    QTest::newRow("and could not go back")
        << SettingRefusal{SettingRefusal::Kind::NotKept, QStringLiteral("9600 bit/s"), QStringLiteral("1200 bit/s")}
        << "El puerto Com 1 (/dev/ttyS1) no acepta la velocidad de 230400 bit/s (el sistema dio "
           "el cambio por hecho, pero el puerto quedó así: 9600 bit/s).\nTampoco pudo volver a la "
           "configuración anterior (el puerto quedó así: 1200 bit/s). Elija de nuevo la "
           "configuración.";
}

void TestReadBack::refusalMessages()
{
    QFETCH(SettingRefusal, refusal);
    QFETCH(QString, expected);
    // The change is passed ready-made, article included, to fit after "no acepta". The comparison
    // is exact, down to the line break between the sentences and none at the end.
    QCOMPARE(LinkMessages::settingRefused(kPort, QStringLiteral("la velocidad de 230400 bit/s"), refusal),
             expected);
}

QTEST_GUILESS_MAIN(TestReadBack)
#include "tst_readback.moc"
