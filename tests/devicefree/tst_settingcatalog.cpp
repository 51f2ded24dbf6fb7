// The catalog of the line's settings: every value's round trip from the words a user types to
// the settings, their system form, the line read back from it, and the words that name it again.
#include "settings/settingcatalog.h"

#include <QTest>

#ifdef Q_OS_LINUX
#include <termios.h>
#endif

using SettingCatalog::Words;

Q_DECLARE_METATYPE(PortOption)
Q_DECLARE_METATYPE(SettingCatalog::Words)

class TestSettingCatalog : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
};

void TestSettingCatalog::roundTrip_data()
{
    QTest::addColumn<PortOption>("option");
    QTest::addColumn<Words>("words");
    QTest::addColumn<QString>("typed");
    // The setting's number in a DCB, and its termios control flags (Linux only).
    QTest::addColumn<uint>("dcb");
    QTest::addColumn<uint>("cflag");
    QTest::addColumn<QString>("readBack");

#ifdef Q_OS_LINUX
    const uint cs5 = CS5, cs6 = CS6, cs7 = CS7, cs8 = CS8, even = PARENB, odd = PARENB | PARODD,
               two = CSTOPB;
#else
    const uint cs5 = 0, cs6 = 0, cs7 = 0, cs8 = 0, even = 0, odd = 0, two = 0;
#endif
    for (const QString &speed : SettingCatalog::panelEntries(PortOption::Speed)) {
        QTest::addRow("speed %s", qPrintable(speed))
            << PortOption::Speed << Words::Panel << speed << speed.toUInt() << 0u
            << speed + " bit/s";
    }
    QTest::newRow("speed typed, above the list")
        << PortOption::Speed << Words::Query << "250000" << 250000u << 0u << "250000 bit/s";
    QTest::newRow("5 data bits, typed") << PortOption::DataBits << Words::Panel << "5" << 5u << cs5
                                        << "5 bits de datos";
    QTest::newRow("6 data bits, typed") << PortOption::DataBits << Words::Query << "6 datos" << 6u
                                        << cs6 << "6 bits de datos";
    QTest::newRow("7 Datos") << PortOption::DataBits << Words::Panel << "7 Datos" << 7u << cs7
                             << "7 bits de datos";
    QTest::newRow("8 Datos") << PortOption::DataBits << Words::Panel << "8 Datos" << 8u << cs8
                             << "8 bits de datos";
    QTest::newRow("Sin Paridad") << PortOption::Parity << Words::Panel << "Sin Paridad" << 0u << 0u
                                 << "sin paridad";
    QTest::newRow("Paridad Par") << PortOption::Parity << Words::Panel << "Paridad Par" << 2u << even
                                 << "paridad par";
    QTest::newRow("Paridad Impar") << PortOption::Parity << Words::Panel << "Paridad Impar" << 1u
                                   << odd << "paridad impar";
    QTest::newRow("query's ninguna") << PortOption::Parity << Words::Query << "ninguna" << 0u << 0u
                                     << "sin paridad";
    QTest::newRow("query's par") << PortOption::Parity << Words::Query << "PAR" << 2u << even
                                 << "paridad par";
    QTest::newRow("query's impar") << PortOption::Parity << Words::Query << "impar" << 1u << odd
                                   << "paridad impar";
    QTest::newRow("query takes the panel's words too")
        << PortOption::Parity << Words::Query << "Paridad Par" << 2u << even << "paridad par";
    QTest::newRow("1 Bit") << PortOption::StopBits << Words::Panel << "1 Bit" << 0u << 0u
                           << "1 bit de parada";
    QTest::newRow("2 Bit") << PortOption::StopBits << Words::Panel << "2 Bit" << 2u << two
                           << "2 bits de parada";
    QTest::newRow("2 stop bits, query") << PortOption::StopBits << Words::Query << "2" << 2u << two
                                        << "2 bits de parada";
}

void TestSettingCatalog::roundTrip()
{
    QFETCH(PortOption, option);
    QFETCH(Words, words);
    QFETCH(QString, typed);
    QFETCH(uint, dcb);
    QFETCH(uint, cflag);
    QFETCH(QString, readBack);

    const SettingCatalog::Choice choice = SettingCatalog::choose(option, typed, LineSettings(), words);
    QVERIFY2(choice.settings, qPrintable(choice.problem));
    const LineSettings asked = *choice.settings;

    const SettingCatalog::CommStateForm state = SettingCatalog::commStateForm(asked);
    const uint number = option == PortOption::Speed ? state.baudRate
        : option == PortOption::DataBits            ? state.byteSize
        : option == PortOption::Parity              ? state.parity
                                                    : state.stopBits;
    QCOMPARE(number, dcb);
    const SettingCatalog::Line fromDcb = SettingCatalog::fromCommState(state);
    QCOMPARE(SettingCatalog::kept(asked, fromDcb), std::nullopt);
    QCOMPARE(SettingCatalog::named(option, fromDcb), readBack);

#ifdef Q_OS_LINUX
    const SettingCatalog::TermiosForm form = SettingCatalog::termiosForm(asked);
    const uint mask = option == PortOption::DataBits ? uint(CSIZE)
        : option == PortOption::Parity               ? uint(PARENB | PARODD | CMSPAR)
        : option == PortOption::StopBits             ? uint(CSTOPB)
                                                     : 0u;
    QCOMPARE(form.cflag & mask, cflag);
    // The other flags a real line carries must not change the reading.
    const SettingCatalog::Line fromTermios =
        SettingCatalog::fromTermios(asked.baudRate, form.cflag | CREAD | CLOCAL | HUPCL, form.iflag);
    QCOMPARE(SettingCatalog::kept(asked, fromTermios), std::nullopt);
    QCOMPARE(SettingCatalog::named(option, fromTermios), readBack);
#else
    Q_UNUSED(cflag);
#endif
}

QTEST_GUILESS_MAIN(TestSettingCatalog)
#include "tst_settingcatalog.moc"
