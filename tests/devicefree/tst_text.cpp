// What the program reads from the user and writes back as text: the line's character set, the
// number renderings of a byte, the port options and the port names.
#include "testbytes.h"
#include "link/currentline.h"
#include "link/linereadback.h"
#include "link/linkmessages.h"
#include "settings/settingcatalog.h"
#include "link/linktext.h"
#include "link/portnames.h"
#include "link/seriallink.h"
#include "link/windowsportname.h"
#include "toolkit/renderings.h"
#include "window/portoptions.h"

#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// The variable that rows set for port 2; init() and cleanup() both remove it.
const char *const kCom2Variable = "RECEPCION_COM2";

// Port n's own device when no variable names another.
QString standardDevice(int n)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(n);
#else
    // Linux numbers its serial ports from 0 and the program from 1, so port 1 is /dev/ttyS0.
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
#endif
}

} // namespace

// These tests touch two things that belong to the whole process, the default locale and the
// RECEPCION_COM variables. init() and cleanup() put both in order around every test and every row,
// so no row depends on the one before it.
class TestText : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyByteSurvivesText();
    void knownCharacters_data();
    void knownCharacters();
    void textWithoutByte_data();
    void textWithoutByte();
    void emptyText();

    void renderings_data();
    void renderings();

    void baudRate_data();
    void baudRate();
    void dataBits_data();
    void dataBits();
    void stopBits_data();
    void stopBits();
    void parity_data();
    void parity();
    void messages_data();
    void messages();
    void settingSentences_data();
    void settingSentences();

    void portFromText_data();
    void portFromText();
    void portOfTheVariable_data();
    void portOfTheVariable();
    void portNamedInTheSystemsBytes();
    void windowsPortNames_data();
    void windowsPortNames();

private:
    // The default locale as init() found it, for cleanup() to restore.
    QLocale m_defaultLocale;
};

void TestText::init()
{
    // A default-constructed QLocale is a copy of the current default, so it has to be taken here,
    // before renderings() sets another.
    m_defaultLocale = QLocale();
    // Numbered ports must fall back to their standard device unless a row says otherwise.
    for (const char *variable : {"RECEPCION_COM1", kCom2Variable, "RECEPCION_COM3"})
        qunsetenv(variable);
}

// A failed check returns from the test at once, so the restoring is done here, which Qt Test runs
// in that case too, and not at the end of a test.
void TestText::cleanup()
{
    QLocale::setDefault(m_defaultLocale);
    qunsetenv(kCom2Variable);
}

void TestText::everyByteSurvivesText()
{
    const QByteArray bytes = allBytes();
    const QString text = LinkText::fromBytes(bytes);
    // The sizes come first: the loop indexes the text by byte value, which holds only with one
    // character for each byte.
    QCOMPARE(text.size(), bytes.size());
    // The counter is an int because a quint8 would wrap from 255 to 0 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        QCOMPARE(text.at(b), LinkText::charOf(quint8(b)));
        QCOMPARE(LinkText::byteOf(text.at(b)), std::optional<quint8>(quint8(b)));
    }
    QCOMPARE(LinkText::toBytes(text), std::optional<QByteArray>(bytes));
}

// The interesting range is 0x80 to 0x9F, where Windows-1252 has printable characters and Latin-1
// has controls; on both sides of it byte and code point are the same number.
void TestText::knownCharacters_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("codePoint");

    QTest::newRow("letter A") << 0x41 << 0x41;
    QTest::newRow("NUL") << 0x00 << 0x00;
    QTest::newRow("last ASCII") << 0x7F << 0x7F;
    QTest::newRow("euro sign") << 0x80 << 0x20AC;
    QTest::newRow("single low quote") << 0x82 << 0x201A;
    QTest::newRow("S caron") << 0x8A << 0x0160;
    QTest::newRow("trade mark") << 0x99 << 0x2122;
    QTest::newRow("Y diaeresis") << 0x9F << 0x0178;
    QTest::newRow("no-break space") << 0xA0 << 0xA0;
    QTest::newRow("n tilde") << 0xF1 << 0xF1;
    QTest::newRow("y diaeresis") << 0xFF << 0xFF;
    // The bytes Windows-1252 leaves undefined keep their C1 control characters.
    QTest::newRow("undefined 0x81") << 0x81 << 0x81;
    QTest::newRow("undefined 0x8D") << 0x8D << 0x8D;
    QTest::newRow("undefined 0x8F") << 0x8F << 0x8F;
    QTest::newRow("undefined 0x90") << 0x90 << 0x90;
    QTest::newRow("undefined 0x9D") << 0x9D << 0x9D;
}

void TestText::knownCharacters()
{
    QFETCH(int, byte);
    QFETCH(int, codePoint);
    const QByteArray bytes(1, char(byte));
    // Every code point in the rows fits one UTF-16 unit, so a single QChar is enough.
    const QString text{QChar(char16_t(codePoint))};

    QCOMPARE(LinkText::fromBytes(bytes), text);
    QCOMPARE(LinkText::toBytes(text), std::optional<QByteArray>(bytes));
}

void TestText::textWithoutByte_data()
{
    QTest::addColumn<QString>("text");

    // The low eight bits of U+0100 are 00, so a conversion that merely cut the code point short
    // would send a NUL instead of refusing.
    QTest::newRow("A with macron") << QString(QChar(0x0100));
    QTest::newRow("code point after the euro sign") << QString(QChar(0x20AD));
    // A surrogate is half of a character; alone it stands for none, and so has no byte.
    QTest::newRow("lone high surrogate") << QString(QChar(0xD83D));
    QTest::newRow("lone low surrogate") << QString(QChar(0xDE00));
    // In a QString this is the pair D83D DE00, two units of which neither has a byte.
    QTest::newRow("emoji") << QString::fromUcs4(U"\U0001F600");
    // Windows-1252 puts the euro sign where Latin-1 has this control: it has no byte of its own.
    QTest::newRow("C1 control U+0080") << QString(QChar(0x0080));
    QTest::newRow("C1 control U+009F") << QString(QChar(0x009F));
    // One character without a byte refuses the whole text: the result is empty, not the four bytes
    // that could be converted.
    QTest::newRow("one bad character among good ones") << QStringLiteral("ab\u0100cd");
}

void TestText::textWithoutByte()
{
    QFETCH(QString, text);
    QCOMPARE(LinkText::toBytes(text), std::nullopt);
}

// An empty text converts to an empty array. It must stay distinct from an empty optional, which
// means that a character had no byte.
void TestText::emptyText()
{
    const std::optional<QByteArray> bytes = LinkText::toBytes(QString());
    QVERIFY(bytes.has_value());
    QVERIFY(bytes->isEmpty());
    QVERIFY(LinkText::fromBytes(QByteArray()).isEmpty());
}

// Binary is padded to eight digits; the other three renderings have no leading zeros, so 8 is "10"
// in octal and "00001000" in binary.
void TestText::renderings_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("hexadecimal");
    QTest::addColumn<QString>("octal");
    QTest::addColumn<QString>("binary");

    QTest::newRow("0") << 0 << "0" << "0" << "0" << "00000000";
    QTest::newRow("8") << 8 << "8" << "8" << "10" << "00001000";
    QTest::newRow("10") << 10 << "10" << "A" << "12" << "00001010";
    QTest::newRow("65") << 65 << "65" << "41" << "101" << "01000001";
    QTest::newRow("254") << 254 << "254" << "FE" << "376" << "11111110";
    QTest::newRow("255") << 255 << "255" << "FF" << "377" << "11111111";
}

void TestText::renderings()
{
    QFETCH(int, value);
    // A locale with digits of its own: the fields must show the same text on every machine.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    // Guards the test itself: if this locale printed ordinary digits, the checks below would pass
    // without proving anything.
    QVERIFY2(QLocale().toString(254) != QLatin1String("254"), "the pinned locale has other digits");

    const auto byte = quint8(value);
    // QTEST compares with the named column of the current row, so those columns need no QFETCH.
    QTEST(Renderings::decimal(byte), "decimal");
    QTEST(Renderings::hexadecimal(byte), "hexadecimal");
    QTEST(Renderings::octal(byte), "octal");
    QTEST(Renderings::binary(byte), "binary");
}

// A value of 0 means that the text must be refused; the text "0" is refused as well, since it is
// no speed.
void TestText::baudRate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    QTest::newRow("plain") << "1200" << 1200;
    QTest::newRow("blanks around") << " 115200 " << 115200;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("letters") << "abc" << 0;
    QTest::newRow("negative") << "-5" << 0;
    // A word after the number refuses the text here, unlike the data bits and stop bits, which
    // accept their own unit.
    QTest::newRow("with a word after") << "9600 bits" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestText::baudRate()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    // Turns the table's 0 into the empty optional that baudRate() gives for a refused text.
    const std::optional<qint32> expected = value ? std::optional<qint32>(value) : std::nullopt;
    QCOMPARE(SettingCatalog::baudRate(text), expected);
}

// As with the speeds, 0 stands for a refused text. The limits are 5 and 8, and the unit may be
// missing or in another case, but not be another word.
void TestText::dataBits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bits");

    QTest::newRow("with unit") << "7 Datos" << 7;
    QTest::newRow("number only") << "7" << 7;
    QTest::newRow("unit in lower case") << "8 datos" << 8;
    QTest::newRow("fewest") << "5 Datos" << 5;
    QTest::newRow("too few") << "4" << 0;
    QTest::newRow("too many") << "9 Datos" << 0;
    QTest::newRow("wrong unit") << "8 Bits" << 0;
}

void TestText::dataBits()
{
    QFETCH(QString, text);
    QFETCH(int, bits);
    const std::optional<QSerialPort::DataBits> expected =
        bits ? std::optional(QSerialPort::DataBits(bits)) : std::nullopt;
    QCOMPARE(SettingCatalog::dataBits(text), expected);
}

// Refusal has a column of its own, since no value of the enumeration is free to mean it; in the
// rows marked false the last column is not used.
void TestText::stopBits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QSerialPort::StopBits>("stopBits");

    QTest::newRow("one with unit") << "1 Bit" << true << QSerialPort::OneStop;
    QTest::newRow("two, number only") << "2" << true << QSerialPort::TwoStop;
    QTest::newRow("three") << "3 Bit" << false << QSerialPort::OneStop;
    // QSerialPort has a value for one and a half stop bits, but this text must still be refused.
    QTest::newRow("one and a half") << "1.5" << false << QSerialPort::OneStop;
    QTest::newRow("wrong unit") << "1 Datos" << false << QSerialPort::OneStop;
}

void TestText::stopBits()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QSerialPort::StopBits, stopBits);
    const std::optional<QSerialPort::StopBits> expected = valid ? std::optional(stopBits) : std::nullopt;
    QCOMPARE(SettingCatalog::stopBits(text), expected);
}

void TestText::parity_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QSerialPort::Parity>("parity");

    QTest::newRow("none") << "Sin Paridad" << true << QSerialPort::NoParity;
    // Letter case is ignored, and several blanks between the words count as one.
    QTest::newRow("even, odd blanks and case") << "paridad  PAR" << true << QSerialPort::EvenParity;
    QTest::newRow("odd") << "Paridad Impar" << true << QSerialPort::OddParity;
    // The bare word is refused here, while SettingCatalog::choose() takes it when it reads with
    // the query's words.
    QTest::newRow("word missing") << "Par" << false << QSerialPort::NoParity;
    QTest::newRow("empty") << "" << false << QSerialPort::NoParity;
}

void TestText::parity()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QSerialPort::Parity, parity);
    const std::optional<QSerialPort::Parity> expected = valid ? std::optional(parity) : std::nullopt;
    QCOMPARE(SettingCatalog::parity(text), expected);
}

// The messages are made while the table is built; messages() only looks for one fragment that must
// be there and one that must not.
void TestText::messages_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("saying");
    // What the message must not say: a wrong number agreement, or the other system's device.
    QTest::addColumn<QString>("avoided");

    // With one byte both the verbs and the noun must be singular, so the saying covers "perdió"
    // and "llegó".
    QTest::newRow("one byte lost") << LinkMessages::bytesLost(1, 65536)
                                   << "Se perdió 1 byte recibido: llegó" << "1 bytes";
    // The blank at the end of the avoided text matters: without it, "1000 byte" would be found
    // inside the correct "1000 bytes".
    QTest::newRow("bytes lost") << LinkMessages::bytesLost(1000, 65536)
                                << "Se perdieron 1000 bytes recibidos: llegaron" << "1000 byte ";
    // Names the stop bits of a line that is otherwise at its defaults.
    const auto stopBits = [](QSerialPort::StopBits bits) {
        LineSettings line;
        line.stopBits = bits;
        return SettingCatalog::chosen(PortOption::StopBits, line);
    };
    QTest::newRow("one stop bit") << stopBits(QSerialPort::OneStop) << "1 bit de parada" << "bits";
    // "bit de" is not part of "2 bits de parada", because of the s, so it turns up only if the
    // singular was used.
    QTest::newRow("two stop bits") << stopBits(QSerialPort::TwoStop) << "2 bits de parada"
                                   << "bit de";
    // The options take the line by reference, so link is declared first and is destroyed after
    // them.
    CurrentLine link;
    PortOptions options(link);
    // "puerto" names no port, so apply() must give back an explanation. Were the word accepted,
    // the empty fallback would fail the row's search for the example.
    const QString noPort = options.apply(PortOption::Port, QStringLiteral("puerto"))
                               .value_or(QString());
#ifdef Q_OS_WIN
    QTest::newRow("example of a device") << noPort << "(por ejemplo COM5)" << "/dev/";
#else
    QTest::newRow("example of a device") << noPort << "(por ejemplo /dev/ttyUSB0)" << "COM5";
#endif
}

void TestText::messages()
{
    QFETCH(QString, message);
    QFETCH(QString, saying);
    QFETCH(QString, avoided);
    QVERIFY2(message.contains(saying), qPrintable(message));
    QVERIFY2(!message.contains(avoided), qPrintable(message));
}

// com2Device is the value of RECEPCION_COM2 for the row, empty to leave it unset. Number is 0 for
// a port named by its device and not by a number.
void TestText::portFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("com2Device");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("number");

    QTest::newRow("Com 1") << "Com 1" << QByteArray() << true << "Com 1" << standardDevice(1) << 1;
    QTest::newRow("lower case, no blank") << "com1" << QByteArray() << true << "Com 1"
                                          << standardDevice(1) << 1;
    // The port's name is written anew from the number: "  COM 3 " and "Com 3" both give "Com 3".
    QTest::newRow("upper case, blanks around") << "  COM 3 " << QByteArray() << true << "Com 3"
                                               << standardDevice(3) << 3;
    QTest::newRow("two digits") << "Com 12" << QByteArray() << true << "Com 12" << standardDevice(12)
                                << 12;
    QTest::newRow("Windows system name") << "COM5" << QByteArray() << true << "Com 5"
                                         << standardDevice(5) << 5;
    // The variable replaces only the device; name and number stay those of port 2.
    QTest::newRow("Com 2 from the environment") << "Com 2" << QByteArray("/tmp/recepcion-com2") << true
                                                << "Com 2" << "/tmp/recepcion-com2" << 2;
    QTest::newRow("Com 1 unaffected by RECEPCION_COM2") << "Com 1" << QByteArray("/tmp/recepcion-com2")
                                                        << true << "Com 1" << standardDevice(1) << 1;
#ifdef Q_OS_WIN
    QTest::newRow("device prefix") << "\\\\.\\COM12" << QByteArray() << true << "Com 12"
                                   << standardDevice(12) << 12;
#else
    // A path is at once the port's name and its device, and has no number.
    QTest::newRow("device path") << "/dev/ttyUSB0" << QByteArray() << true << "/dev/ttyUSB0"
                                 << "/dev/ttyUSB0" << 0;
    // Qt opens a bare name under /dev; the program must mean the same device.
    QTest::newRow("bare name of a device") << "null" << QByteArray() << true << "null"
                                           << "/dev/null" << 0;
    // The blanks around are cut off, then /dev/ goes in front of the whole relative path, folder
    // included.
    QTest::newRow("bare name under a folder of /dev") << " pts/ptmx " << QByteArray() << true
                                                      << "pts/ptmx" << "/dev/pts/ptmx" << 0;
    // Neither a file under /dev nor a word with the look of a device name, so it is no port at
    // all; the next two rows are missing too, but are accepted for their form.
    QTest::newRow("bare name of no device") << "recepcion-no-such-device" << QByteArray() << false
                                            << QString() << QString() << 0;
    // A name that can only be a device's is a missing device, as its path is.
    QTest::newRow("bare name of a missing terminal") << "ttyUSB-recepcion-missing" << QByteArray()
                                                     << true << "ttyUSB-recepcion-missing"
                                                     << "/dev/ttyUSB-recepcion-missing" << 0;
    QTest::newRow("bare name under a folder of /dev, missing") << "pts/recepcion-missing"
                                                               << QByteArray() << true
                                                               << "pts/recepcion-missing"
                                                               << "/dev/pts/recepcion-missing" << 0;
#endif
    // Ports count from 1, so 0 is refused and not taken for a device.
    QTest::newRow("Com 0") << "Com 0" << QByteArray() << false << QString() << QString() << 0;
    QTest::newRow("no number") << "Com" << QByteArray() << false << QString() << QString() << 0;
    QTest::newRow("unknown word") << "xyz" << QByteArray() << false << QString() << QString() << 0;
    QTest::newRow("empty") << "" << QByteArray() << false << QString() << QString() << 0;
}

void TestText::portFromText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, com2Device);
    QFETCH(bool, valid);
    QFETCH(QString, name);
    QFETCH(QString, device);
    QFETCH(int, number);
    // Nothing is set for the other rows, and init() has already removed the variable, so one row's
    // value cannot reach the next.
    if (!com2Device.isEmpty())
        qputenv(kCom2Variable, com2Device);

    const std::optional<PortId> expected = valid ? std::optional(PortId{name, device, number})
                                                 : std::nullopt;
    const std::optional<PortId> found = PortNames::fromText(text);
    // QVERIFY2 instead of QCOMPARE, to print the name and device found; the test on found keeps an
    // empty optional from being read for that text.
    QVERIFY2(found == expected,
             qPrintable(found ? QStringLiteral("got %1 on %2").arg(found->name, found->device)
                              : QStringLiteral("got no port")));
}

void TestText::portOfTheVariable_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("device");

    QTest::newRow("a device") << QByteArray("/tmp/recepcion-com2") << "/tmp/recepcion-com2";
    // Blanks and tabs around the device are not part of its name.
    QTest::newRow("blanks around") << QByteArray("  /tmp/recepcion-com2 \t") << "/tmp/recepcion-com2";
    // A script's RECEPCION_COM2=$DEVICE with DEVICE unset: no device, never port 2's default.
    // Windows has no empty variables: setting one to nothing removes it.
#ifndef Q_OS_WIN
    QTest::newRow("set but empty") << QByteArray("") << QString();
#endif
    // Blanks alone count as a variable that is set but names no device, so the standard device
    // must not step in.
    QTest::newRow("only blanks") << QByteArray("   ") << QString();
}

void TestText::portOfTheVariable()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, device);
    // Must come before portNumber(), which looks at the environment when it is called.
    qputenv(kCom2Variable, value);

    const PortId port = PortNames::portNumber(2);
    QCOMPARE(port.name, QStringLiteral("Com 2"));
    // The port keeps its name and number even when it has no device, so a message can still say
    // which port it is.
    QCOMPARE(port.number, 2);
    QCOMPARE(port.device, device);
    QCOMPARE(port.hasDevice(), !device.isEmpty());
}

void TestText::portNamedInTheSystemsBytes()
{
#ifdef Q_OS_WIN
    QSKIP("Windows names its ports in UTF-16");
#else
    // A link to the device whose name is in Latin-1, which no UTF-8 text can spell.
    QTemporaryDir dir;
    // dir is declared before the guard that removes the link, so the guard runs first and the
    // folder is empty by the time dir deletes it.
    QVERIFY(dir.isValid());
    // Joined as bytes, since going through a QString would encode the é in UTF-8 as C3 A9. The E9
    // stands last in the literal because a hexadecimal escape takes in every hexadecimal digit
    // that follows it.
    const QByteArray link = QFile::encodeName(dir.path()) + "/caf\xE9";
    QVERIFY(::symlink("/dev/null", link.constData()) == 0);
    // QTemporaryDir cannot name it either, to remove it.
    const auto removeLink = qScopeGuard([&link] { ::unlink(link.constData()); });
    qputenv(kCom2Variable, link);

    // The device must come out as the link's target: the link's own name cannot be held in a
    // QString and turned back into the same bytes.
    QCOMPARE(PortNames::portNumber(2).device, QStringLiteral("/dev/null"));
#endif
}

// For each name, the form shown to the user and the form opened. In C++ source "\\\\.\\COM3" is
// the text \\.\COM3, the device prefix that Windows requires from COM10 on.
void TestText::windowsPortNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("opened");

    QTest::newRow("system location") << "\\\\.\\COM3" << "COM3" << "\\\\.\\COM3";
    QTest::newRow("lower case") << "com3" << "COM3" << "\\\\.\\COM3";
    QTest::newRow("past COM9") << "COM12" << "COM12" << "\\\\.\\COM12";
    QTest::newRow("past COM9, lower case") << "com12" << "COM12" << "\\\\.\\COM12";
    QTest::newRow("blanks around") << " COM1 " << "COM1" << "\\\\.\\COM1";
    // The description in parentheses is cut off before the port is shown or opened.
    QTest::newRow("list entry with a description") << "COM3 (USB Serial Port)" << "COM3" << "\\\\.\\COM3";
    QTest::newRow("another device") << "\\\\.\\CNCA0" << "CNCA0" << "\\\\.\\CNCA0";
    QTest::newRow("another device, no prefix") << "CNCA0 (com0com)" << "CNCA0" << "\\\\.\\CNCA0";
    QTest::newRow("no number") << "COM" << "COM" << "\\\\.\\COM";
    // A path of another kind is left as it is: no prefix, and its last part is not put in
    // capitals.
    QTest::newRow("a path") << "C:\\com3" << "C:\\com3" << "C:\\com3";
}

void TestText::windowsPortNames()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(QString, opened);
    QCOMPARE(WindowsPortName::shown(name), shown);
    QCOMPARE(WindowsPortName::opened(name), opened);
    // The name and the name shown reach the same port; the next port is another one.
    QVERIFY(WindowsPortName::samePort(name, shown));
    // The prefix and the letter case make no difference: \\.\COM3 and com3 are one port.
    QVERIFY(WindowsPortName::samePort(opened, shown.toLower()));
    // A digit more is another port: COM3 against COM30 would catch a comparison that looked only
    // at the beginning.
    QVERIFY(!WindowsPortName::samePort(name, shown + QLatin1Char('0')));
    // The list's entry for the port, with its description, is the same port again.
    const QString entry = WindowsPortName::withDescription(name, QStringLiteral("  USB  Serial Port "));
    // The description's blanks are tidied, outside and between words: "  USB  Serial Port "
    // becomes "USB Serial Port".
    QCOMPARE(entry, shown + QStringLiteral(" (USB Serial Port)"));
    QVERIFY(WindowsPortName::samePort(entry, name));
    // Without a description there are no empty parentheses.
    QCOMPARE(WindowsPortName::withDescription(name, QString()), shown);
}

namespace {

// The line as the system would read back these settings.
SettingCatalog::Line readBack(const LineSettings &line)
{
    // By position, in the order of the fields of SettingCatalog::Line; a line read back this way
    // has kept every setting.
    return {line.baudRate, line.dataBits, line.parity, line.stopBits, line.flowControl};
}

// How a message names one setting of the usual line with this value.
template<typename Value>
QString settingNamed(PortOption option, Value LineSettings::*setting, Value value)
{
    // The member pointer chooses the field to change; the rest stays at the defaults. Value is
    // deduced from the field and from the value, and the two must agree.
    LineSettings line;
    line.*setting = value;
    return SettingCatalog::chosen(option, line);
}

// The qint32 parameter gives the value the field's own type, so a plain number can be passed.
QString speedSetting(qint32 speed)
{
    return settingNamed(PortOption::Speed, &LineSettings::baudRate, speed);
}

QString dataBitsSetting(QSerialPort::DataBits bits)
{
    return settingNamed(PortOption::DataBits, &LineSettings::dataBits, bits);
}

QString paritySetting(QSerialPort::Parity parity)
{
    return settingNamed(PortOption::Parity, &LineSettings::parity, parity);
}

QString stopBitsSetting(QSerialPort::StopBits bits)
{
    return settingNamed(PortOption::StopBits, &LineSettings::stopBits, bits);
}

} // namespace

// Every sentence that names a refused setting, for every value of each setting: as the window
// names what it asked for, as the line reads back what it kept, and as the query mode names the
// whole line. Each must read as Spanish, whatever the value.
void TestText::settingSentences_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("saying");

    // Written out and not taken from PortNames, so the sentences are the same on every system.
    const PortId port{QStringLiteral("Com 1"), QStringLiteral("COM1"), 1};
    // The reason ends in a full stop, as system messages may. The sentence closes it inside
    // parentheses, where the stop has to go: "Invalid argument)."
    const SettingRefusal refused{SettingRefusal::Kind::System, QStringLiteral("Invalid argument."), {}};
    const LineSettings usual;
    // One setting at a time, each unlike the usual line's: what the window asks for, what the
    // line kept instead, and the query mode's whole line.
    const auto rows = [&](const char *name, const QString &setting, const LineSettings &line,
                          const QString &saying) {
        // The line must differ from the usual one. If it did not, kept() would give nothing, the
        // expected text would be empty, and every sentence contains an empty text.
        const QString kept = SettingCatalog::kept(usual, readBack(line)).value_or(QString());
        QTest::addRow("%s asked", name) << LinkMessages::settingRefused(port, setting, refused) << setting;
        QTest::addRow("%s kept", name)
            << LinkMessages::settingRefused(port, speedSetting(115200),
                                            {SettingRefusal::Kind::NotKept, kept, kept})
            << kept;
        QTest::addRow("%s in the query", name)
            << LinkMessages::settingRefused(port, SettingCatalog::sentence(line), refused) << saying;
    };
    // 9600 is left out because it is the usual speed, and kept() would have no difference to name.
    for (const qint32 speed : {110, 300, 1200, 2400, 4800, 19200, 38400, 57600, 115200}) {
        LineSettings line;
        line.baudRate = speed;
        rows(qPrintable(QStringLiteral("%1 bit/s").arg(speed)), speedSetting(speed), line,
             QStringLiteral("la configuración de %1 bit/s, 8 bits de datos").arg(speed));
    }
    // Data8 is the usual value and is left out for the same reason as the 9600 speed.
    for (const auto bits : {QSerialPort::Data5, QSerialPort::Data6, QSerialPort::Data7}) {
        LineSettings line;
        line.dataBits = bits;
        rows(qPrintable(QStringLiteral("%1 data bits").arg(int(bits))), dataBitsSetting(bits),
             line, QStringLiteral("9600 bit/s, %1 bits de datos, sin paridad").arg(int(bits)));
    }
    // The words serve twice, as the row's name and as the text to expect in the query's sentence.
    const std::pair<QSerialPort::Parity, const char *> parities[] = {
        {QSerialPort::EvenParity, "paridad par"}, {QSerialPort::OddParity, "paridad impar"},
        {QSerialPort::SpaceParity, "paridad espacio"}, {QSerialPort::MarkParity, "paridad marca"}};
    for (const auto &[parity, words] : parities) {
        LineSettings line;
        line.parity = parity;
        rows(words, paritySetting(parity), line,
             QStringLiteral("8 bits de datos, %1 y 1 bit de parada").arg(QLatin1String(words)));
    }
    LineSettings twoStop;
    twoStop.stopBits = QSerialPort::TwoStop;
    rows("2 stop bits", stopBitsSetting(QSerialPort::TwoStop), twoStop,
         QStringLiteral("sin paridad y 2 bits de parada"));
    // The usual line's own values, as the window asks for them after another, and as a line
    // that kept them reads.
    LineSettings other;
    // Two differences from the usual line, so that the words for what was kept have to join two
    // settings with "y".
    other.parity = QSerialPort::EvenParity;
    other.stopBits = QSerialPort::TwoStop;
    // The parity that is absent needs a wording of its own: "no acepta trabajar sin paridad",
    // where the others say "no acepta la paridad par".
    QTest::newRow("no parity asked")
        << LinkMessages::settingRefused(port, paritySetting(QSerialPort::NoParity), refused)
        << "El puerto Com 1 (COM1) no acepta trabajar sin paridad (el sistema respondió: Invalid argument).";
    // The optional can be dereferenced here because other and usual differ in parity and stop
    // bits.
    QTest::newRow("no parity kept")
        << LinkMessages::settingRefused(port, paritySetting(QSerialPort::EvenParity),
                                        {SettingRefusal::Kind::NotKept, *SettingCatalog::kept(other, readBack(usual)), {}})
        << "El puerto Com 1 (COM1) no acepta la paridad par (el sistema dio el cambio por hecho, pero el "
           "puerto quedó así: sin paridad y 1 bit de parada).";
    // The open parenthesis in the expected text makes sure that nothing stands between the setting
    // and the reason.
    QTest::newRow("one stop bit asked")
        << LinkMessages::settingRefused(port, stopBitsSetting(QSerialPort::OneStop), refused)
        << "no acepta 1 bit de parada (";
    QTest::newRow("the usual line in the query")
        << LinkMessages::settingRefused(port, SettingCatalog::sentence(usual), refused)
        << "no acepta la configuración de 9600 bit/s, 8 bits de datos, sin paridad y 1 bit de parada (";
}

// Besides the row's own text, each sentence is searched for the traces of bad joining, such as two
// blanks, two full stops or a missing word before a colon.
void TestText::settingSentences()
{
    QFETCH(QString, sentence);
    QFETCH(QString, saying);
    QVERIFY2(sentence.contains(saying), qPrintable(sentence));
    // What a sentence put together from a setting's name must never say.
    static const char *const wrong[] = {
        "con sin", "de sin", "paridad ninguna", "paridad «", " 1 bits", "  ", " .", "..",
        ": :", "quedó así: )", "acepta :",
    };
    // fromUtf8() because some of the fragments have letters outside ASCII. The inner parentheses
    // are needed: they make a QString first, as two character pointers cannot be added.
    for (const char *words : wrong)
        QVERIFY2(!sentence.contains(QString::fromUtf8(words)), qPrintable(words + (": " + sentence)));
    // The start is the same for every setting and both kinds of refusal, and shows the port by its
    // name and its device.
    QVERIFY2(sentence.startsWith(QLatin1String("El puerto Com 1 (COM1) no acepta ")), qPrintable(sentence));
}

QTEST_GUILESS_MAIN(TestText)
#include "tst_text.moc"
