// The catalog of the line's settings: every value's round trip from the words a user types to
// the settings, their system forms and their form on a network line, the line read back from
// them, and the words that name it again.
#include "link/linkmessages.h"
#include "settings/settingcatalog.h"

#include <QTest>

#ifdef Q_OS_LINUX
#include <termios.h>
#endif

using SettingCatalog::Words;

// The data tables hand values of these types from a _data() function to its test through Qt's
// meta-type system, by way of addColumn() and QFETCH.
Q_DECLARE_METATYPE(PortOption)
Q_DECLARE_METATYPE(SettingCatalog::Words)
Q_DECLARE_METATYPE(SettingCatalog::CommStateForm)

class TestSettingCatalog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data, and runs the test once for
    // each row that one adds; a name changed on one side only breaks the pair.
    void roundTrip_data();
    void roundTrip();
    void flowNotKept_data();
    void flowNotKept();
};

// Every row streams its values in the order the columns are added, and each value must have its
// column's exact type. The u suffixes are therefore needed: a plain 0 is an int and does not fit a
// uint column.
void TestSettingCatalog::roundTrip_data()
{
    QTest::addColumn<PortOption>("option");
    QTest::addColumn<Words>("words");
    QTest::addColumn<QString>("typed");
    // The setting's number in a DCB (for the flow control: 1 RTS/CTS, 2 XON/XOFF), and its
    // termios control and input flags (Linux only).
    QTest::addColumn<uint>("dcb");
    QTest::addColumn<uint>("cflag");
    QTest::addColumn<uint>("iflag");
    // Its value in RFC 2217's command (the speed's: the speed itself).
    QTest::addColumn<uint>("rfc2217");
    QTest::addColumn<QString>("readBack");

#ifdef Q_OS_LINUX
    // Odd parity takes two flags: PARENB turns parity on and PARODD then chooses odd, so even
    // parity is PARENB alone. XON/XOFF likewise takes two, one for each direction.
    const uint cs5 = CS5, cs6 = CS6, cs7 = CS7, cs8 = CS8, even = PARENB, odd = PARENB | PARODD,
               two = CSTOPB, rtsCts = CRTSCTS, xonXoff = IXON | IXOFF;
#else
    // Zeros let the same rows compile where termios.h is not included; roundTrip() does not look
    // at these columns there.
    const uint cs5 = 0, cs6 = 0, cs7 = 0, cs8 = 0, even = 0, odd = 0, two = 0, rtsCts = 0,
               xonXoff = 0;
#endif
    // The rows come from the panel's own entries, so a speed added there is tested without a new
    // row. An entry must be a bare number, as toUInt() gives 0 for other text: "9600" expects 9600
    // in the DCB and on the network, and "9600 bit/s" read back.
    for (const QString &speed : SettingCatalog::panelEntries(PortOption::Speed)) {
        QTest::addRow("speed %s", qPrintable(speed))
            << PortOption::Speed << Words::Panel << speed << speed.toUInt() << 0u << 0u
            << speed.toUInt() << speed + " bit/s";
    }
    // This speed needs more than sixteen bits: 250000 is 00 03 D0 90 in the four bytes of the
    // network form.
    QTest::newRow("speed typed, above the list")
        << PortOption::Speed << Words::Query << "250000" << 250000u << 0u << 0u << 250000u << "250000 bit/s";
    // For data bits the DCB and RFC 2217 both use the count itself, so the two columns agree. The
    // unit may be left out, with either set of words.
    QTest::newRow("5 data bits, typed") << PortOption::DataBits << Words::Panel << "5" << 5u << cs5 << 0u
                                        << 5u << "5 bits de datos";
    QTest::newRow("6 data bits, typed") << PortOption::DataBits << Words::Query << "6 datos" << 6u
                                        << cs6 << 0u << 6u << "6 bits de datos";
    QTest::newRow("7 Datos") << PortOption::DataBits << Words::Panel << "7 Datos" << 7u << cs7 << 0u
                             << 7u << "7 bits de datos";
    QTest::newRow("8 Datos") << PortOption::DataBits << Words::Panel << "8 Datos" << 8u << cs8 << 0u
                             << 8u << "8 bits de datos";
    // RFC 2217 numbers the parities one higher than a DCB does: none is 0 and 1, odd is 1 and 2,
    // even is 2 and 3. Odd comes before even in both.
    QTest::newRow("Sin Paridad") << PortOption::Parity << Words::Panel << "Sin Paridad" << 0u << 0u << 0u
                                 << 1u << "sin paridad";
    QTest::newRow("Paridad Par") << PortOption::Parity << Words::Panel << "Paridad Par" << 2u << even << 0u
                                 << 3u << "paridad par";
    QTest::newRow("Paridad Impar") << PortOption::Parity << Words::Panel << "Paridad Impar" << 1u
                                   << odd << 0u << 2u << "paridad impar";
    QTest::newRow("query's ninguna") << PortOption::Parity << Words::Query << "ninguna" << 0u << 0u << 0u
                                     << 1u << "sin paridad";
    QTest::newRow("query's par") << PortOption::Parity << Words::Query << "PAR" << 2u << even << 0u
                                 << 3u << "paridad par";
    QTest::newRow("query's impar") << PortOption::Parity << Words::Query << "impar" << 1u << odd << 0u
                                   << 2u << "paridad impar";
    QTest::newRow("query takes the panel's words too")
        << PortOption::Parity << Words::Query << "Paridad Par" << 2u << even << 0u << 3u << "paridad par";
    // One stop bit is 0 in a DCB, where 1 means one and a half, and two is 2; RFC 2217 sends 1 and
    // 2.
    QTest::newRow("1 Bit") << PortOption::StopBits << Words::Panel << "1 Bit" << 0u << 0u << 0u
                           << 1u << "1 bit de parada";
    QTest::newRow("2 Bit") << PortOption::StopBits << Words::Panel << "2 Bit" << 2u << two << 0u
                           << 2u << "2 bits de parada";
    QTest::newRow("2 stop bits, query") << PortOption::StopBits << Words::Query << "2" << 2u << two << 0u
                                        << 2u << "2 bits de parada";
    // The flow control's network values do not follow this table's DCB numbers: none is 0 here and
    // 1 there, RTS/CTS is 1 and 3, XON/XOFF is 2 and 2.
    QTest::newRow("no flow control") << PortOption::FlowControl << Words::Query << "ninguno" << 0u
                                     << 0u << 0u << 1u << "sin control de flujo";
    QTest::newRow("RTS/CTS") << PortOption::FlowControl << Words::Query << "rts-cts" << 1u << rtsCts
                             << 0u << 3u << "control de flujo RTS/CTS";
    // Here alone the flags belong to the input column: XON/XOFF lives in termios' c_iflag, RTS/CTS
    // in c_cflag.
    QTest::newRow("XON/XOFF") << PortOption::FlowControl << Words::Query << "XON-XOFF" << 2u << 0u
                              << xonXoff << 2u << "control de flujo XON/XOFF";
}

// Each form is checked twice: against the row's number, then by reading it back into a line. The
// number is needed because two conversions with the same mistake would cancel out and still
// complete the round trip.
void TestSettingCatalog::roundTrip()
{
    QFETCH(PortOption, option);
    QFETCH(Words, words);
    QFETCH(QString, typed);
    QFETCH(uint, dcb);
    QFETCH(uint, cflag);
    QFETCH(uint, iflag);
    QFETCH(uint, rfc2217);
    QFETCH(QString, readBack);

    const SettingCatalog::Choice choice = SettingCatalog::choose(option, typed, LineSettings(), words);
    // A refused text leaves no settings, so this must come before they are dereferenced; the
    // catalog's own explanation becomes the failure text.
    QVERIFY2(choice.settings, qPrintable(choice.problem));
    const LineSettings asked = *choice.settings;

    const SettingCatalog::CommStateForm state = SettingCatalog::commStateForm(asked);
    // Each kind counts only when both of its halves are set; rtsControl 2 is the DCB's handshake
    // value. With outX set and inX clear the sum stays 0, and the XON/XOFF row, which expects 2,
    // fails.
    const uint flow = (state.outxCtsFlow && state.rtsControl == 2 ? 1u : 0u)
        | (state.outX && state.inX ? 2u : 0u);
    const uint number = option == PortOption::Speed ? state.baudRate
        : option == PortOption::DataBits            ? state.byteSize
        : option == PortOption::Parity              ? state.parity
        : option == PortOption::StopBits            ? state.stopBits
                                                    : flow;
    QCOMPARE(number, dcb);
    const SettingCatalog::Line fromDcb = SettingCatalog::fromCommState(state);
    // kept() gives nothing when the line read back matches the one asked for, and otherwise the
    // words for what differs.
    QCOMPARE(SettingCatalog::kept(asked, fromDcb), std::nullopt);
    QCOMPARE(SettingCatalog::named(option, fromDcb), readBack);

    const QByteArray code = SettingCatalog::rfc2217Value(option, asked);
    // The speed travels as four bytes, the other settings as one. The loop fills them from the
    // last backwards, which puts the highest byte first: 250000 gives 90, D0, 03, 00 from right to
    // left. It also shifts rfc2217 down to 0, so the fetched value cannot be used afterwards.
    QByteArray expected(option == PortOption::Speed ? 4 : 1, '\0');
    for (qsizetype i = expected.size(); i-- > 0; rfc2217 >>= 8)
        expected[i] = char(rfc2217 & 0xFF);
    QCOMPARE(code.toHex(' '), expected.toHex(' '));
    const int value = option == PortOption::Speed ? asked.baudRate
        : option == PortOption::DataBits          ? int(asked.dataBits)
        : option == PortOption::Parity            ? int(asked.parity)
        : option == PortOption::StopBits          ? int(asked.stopBits)
                                                  : int(asked.flowControl);
    // The reading gives a plain int for every setting, hence the casts above; a value it does not
    // recognise would be an empty optional and fail here.
    QCOMPARE(SettingCatalog::fromRfc2217(option, code), std::optional(value));

#ifdef Q_OS_LINUX
    const SettingCatalog::TermiosForm form = SettingCatalog::termiosForm(asked);
    // cflag holds the whole line, so only the bits of the setting under test are compared: a
    // parity row would otherwise also see the data bits. CMSPAR is in the mask so that a mark or
    // space parity cannot pass for odd or even.
    const uint mask = option == PortOption::DataBits ? uint(CSIZE)
        : option == PortOption::Parity               ? uint(PARENB | PARODD | CMSPAR)
        : option == PortOption::StopBits             ? uint(CSTOPB)
        : option == PortOption::FlowControl          ? uint(CRTSCTS)
                                                     : 0u;
    QCOMPARE(form.cflag & mask, cflag);
    // No mask here: any input flag beyond those of XON/XOFF is a failure.
    QCOMPARE(form.iflag, iflag);
    // The other flags a real line carries must not change the reading (Qt sets IXANY with
    // XON/XOFF).
    const uint otherInput = iflag ? uint(IXANY) : 0u;
    const SettingCatalog::Line fromTermios = SettingCatalog::fromTermios(
        asked.baudRate, form.cflag | CREAD | CLOCAL | HUPCL, form.iflag | otherInput | IGNBRK);
    QCOMPARE(SettingCatalog::kept(asked, fromTermios), std::nullopt);
    QCOMPARE(SettingCatalog::named(option, fromTermios), readBack);
#else
    // Only the Linux block uses these two, so elsewhere they would draw a warning about unused
    // variables.
    Q_UNUSED(cflag);
    Q_UNUSED(iflag);
#endif
}

// A line that did not keep the flow control it was given is refused as the panel refuses a
// setting. A pseudo-terminal keeps whatever termios is told, so the line read back is a DCB's.
void TestSettingCatalog::flowNotKept_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<SettingCatalog::CommStateForm>("taken");
    QTest::addColumn<QString>("refusal");

    // The initialiser goes by position, so the order of CommStateForm's fields matters. Apart from
    // the speed and the data bits everything is zero or false, which reads as no parity, one stop
    // bit and no flow control.
    const SettingCatalog::CommStateForm none{9600, 8, 0, 0, false, 0, false, false};
    SettingCatalog::CommStateForm ctsWithoutRts = none;
    // The output waits for CTS, but rtsControl is 1 and not the handshake's 2: half of RTS/CTS,
    // which must be named as unknown and not as either neighbour.
    ctsWithoutRts.outxCtsFlow = true;
    ctsWithoutRts.rtsControl = 1;
    SettingCatalog::CommStateForm xonOnly = none;
    xonOnly.outX = true;
    SettingCatalog::CommStateForm xonXoff = xonOnly;
    xonXoff.inX = true;

    // The common part stops before the stop bits because the joining there depends on the row:
    // with a flow control they follow a comma and the flow control takes the "y", without one they
    // take it themselves.
    const QString start = "El puerto Com 1 (/dev/ttyS1) no acepta la configuración de 9600 bit/s, 8 "
                          "bits de datos, sin paridad";
    const QString but = " (el sistema dio el cambio por hecho, pero el puerto quedó así: ";
    QTest::newRow("RTS/CTS, none kept")
        << int(QSerialPort::HardwareControl) << none
        << start + ", 1 bit de parada y control de flujo RTS/CTS" + but + "sin control de flujo).";
    QTest::newRow("RTS/CTS, RTS held on by hand")
        << int(QSerialPort::HardwareControl) << ctsWithoutRts
        << start + ", 1 bit de parada y control de flujo RTS/CTS" + but
            + "un control de flujo desconocido).";
    QTest::newRow("XON/XOFF, only XON kept")
        << int(QSerialPort::SoftwareControl) << xonOnly
        << start + ", 1 bit de parada y control de flujo XON/XOFF" + but
            + "un control de flujo desconocido).";
    QTest::newRow("none, XON/XOFF kept")
        << int(QSerialPort::NoFlowControl) << xonXoff
        << start + " y 1 bit de parada" + but + "control de flujo XON/XOFF).";
}

void TestSettingCatalog::flowNotKept()
{
    QFETCH(int, asked);
    QFETCH(SettingCatalog::CommStateForm, taken);
    QFETCH(QString, refusal);
    LineSettings line;
    // The other settings keep their defaults, which must equal those in the rows' lines; a second
    // difference would add its words to the refusal.
    line.flowControl = QSerialPort::FlowControl(asked);
    const std::optional<QString> kept = SettingCatalog::kept(line, SettingCatalog::fromCommState(taken));
    QVERIFY2(kept, "the flow control taken differs from the one asked");
    const PortId port{QStringLiteral("Com 1"), QStringLiteral("/dev/ttyS1")};
    const QString message = LinkMessages::settingRefused(
        port, SettingCatalog::sentence(line), {SettingRefusal::Kind::NotKept, *kept, {}});
    // Only the first line of the message is compared; text after a line break is left free.
    QCOMPARE(message.section(QLatin1Char('\n'), 0, 0), refusal);
}

// This main creates no GUI application, so the test runs without a display. The .moc include after
// it is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSettingCatalog)
#include "tst_settingcatalog.moc"
