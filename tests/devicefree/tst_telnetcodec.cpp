// The Telnet framing of a network line: a server's bytes, read in pieces of any size, split into
// the device's bytes and the server's commands; and what goes to the server, framed.
#include "link/telnetcodec.h"
#include "testbytes.h"

#include <QTest>

namespace {

// "41 FF|FF 42 78*3": bytes in hexadecimal, '|' where one read ends and the next begins, and
// "78*3" for a byte three times.
QList<QByteArray> reads(const QString &spec)
{
    QList<QByteArray> list;
    // split() gives at least one piece, so an empty spec is one empty read and not an empty list.
    for (const QString &read : spec.split(u'|')) {
        QByteArray bytes;
        for (const QString &item : read.split(u' ', Qt::SkipEmptyParts)) {
            // "78*3" splits into 78 and 3 and appends 0x78 three times; an item without '*' counts
            // once. Items must be valid hexadecimal, as toUInt() gives 0 for anything else.
            const QStringList byteAndCount = item.split(u'*');
            const char byte = char(byteAndCount.value(0).toUInt(nullptr, 16));
            bytes.append(byteAndCount.size() > 1 ? byteAndCount.value(1).toInt() : 1, byte);
        }
        list.append(bytes);
    }
    return list;
}

// For specs without '|': whatever follows a first '|' is left out.
QByteArray bytesOf(const QString &spec)
{
    return reads(spec).value(0);
}

// Bytes as the rows write them, a run of four or more of one byte as "78*4096".
QString hex(const QByteArray &bytes)
{
    QStringList items;
    for (qsizetype i = 0; i < bytes.size();) {
        // The run is counted afresh at every position. Three equal bytes give 3, then 2, then 1,
        // and are written one by one; "FF FF FF FF" gives 4 and becomes "FF*4" in one step.
        qsizetype run = 1;
        while (i + run < bytes.size() && bytes.at(i + run) == bytes.at(i))
            ++run;
        // Through quint8, because a char of 0x80 or more may be negative and would not print as
        // two digits. The padding turns "0" into "00".
        const QString byte = QString::number(quint8(bytes.at(i)), 16).toUpper().rightJustified(2, u'0');
        if (run >= 4) {
            items.append(QStringLiteral("%1*%2").arg(byte).arg(run));
            i += run;
        } else {
            items.append(byte);
            ++i;
        }
    }
    return items.join(u' ');
}

// The text form the rows of decode_data() are written in: option and command codes in decimal, the
// bytes of a subnegotiation in hexadecimal.
QString eventText(const TelnetCodec::Event &event)
{
    using Kind = TelnetCodec::Event::Kind;
    switch (event.kind) {
    case Kind::Option: {
        // WONT is what remains after the other three, so an Option event with any other command
        // would also read as WONT.
        const char *name = event.command == TelnetCodec::kDo ? "DO"
            : event.command == TelnetCodec::kDont            ? "DONT"
            : event.command == TelnetCodec::kWill            ? "WILL"
                                                             : "WONT";
        return QStringLiteral("%1 %2").arg(QLatin1StringView(name)).arg(event.option);
    }
    case Kind::Subnegotiation:
        return QStringLiteral("SB %1: %2").arg(event.option).arg(hex(event.value));
    case Kind::Command:
        return QStringLiteral("CMD %1").arg(event.command);
    case Kind::Dropped:
        return QStringLiteral("DROPPED %1").arg(event.option);
    }
    // Reached only by a kind without a case above. With no default label, a compiler can warn when
    // a kind is added and not handled.
    return {};
}

} // namespace

// The decoder keeps state from one read to the next, so each row and each piece size starts with a
// codec of its own; the encoding functions are static and need none.
class TestTelnetCodec : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void everyByteInAnyPieces();
    void encode_data();
    void encode();
};

void TestTelnetCodec::decode_data()
{
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("data");
    // The commands in order, "; " between them.
    QTest::addColumn<QString>("events");

    QTest::newRow("plain bytes") << "41 00 80 FE" << "41 00 80 FE" << "";
    QTest::newRow("IAC IAC is one FF") << "41 FF FF 42" << "41 FF 42" << "";
    QTest::newRow("IAC IAC split between reads") << "41 FF|FF 42" << "41 FF 42" << "";
    // The FF may be half of an escaped FF or the start of a command, so nothing is reported until
    // the next byte arrives.
    QTest::newRow("IAC alone at the end of a read") << "41 FF" << "41" << "";
    QTest::newRow("an option command in three reads") << "FF|FB|01" << "" << "WILL 1";
    QTest::newRow("a command at the very end of a read")
        << "41 FF FD 2C" << "41" << "DO 44";
    // FD, FE, FB and FC are DO, DONT, WILL and WONT, each followed by one option byte; the 48
    // after the last is data again.
    QTest::newRow("the four option commands")
        << "FF FD 00 FF FE 01 FF FB 03 FF FC 05 48" << "48" << "DO 0; DONT 1; WILL 3; WONT 5";
    // FF FA opens a subnegotiation, the next byte is its option (2C is 44) and FF F0 closes it.
    // The value must be gathered across both reads and reported once.
    QTest::newRow("a subnegotiation split in two")
        << "FF FA 2C 65 00 00|25 80 FF F0 41" << "41" << "SB 44: 65 00 00 25 80";
    QTest::newRow("a subnegotiation byte by byte")
        << "FF|FA|2C|66|08|FF|F0" << "" << "SB 44: 66 08";
    // Of the five FF before F0, the first four are two escaped pairs and the last opens the
    // closing FF F0.
    QTest::newRow("escaped FF inside a speed")
        << "FF FA 2C 65 00 00 FF FF FF FF FF F0" << "" << "SB 44: 65 00 00 FF FF";
    QTest::newRow("escaped FF inside a speed, split after each IAC")
        << "FF FA 2C 65 00 00 FF|FF FF|FF FF|F0" << "" << "SB 44: 65 00 00 FF FF";
    QTest::newRow("an empty subnegotiation") << "FF FA 2C FF F0" << "" << "SB 44: ";
    QTest::newRow("NOP, GA and AYT are read, not data")
        << "41 FF F1 42 FF F9 FF F6" << "41 42" << "CMD 241; CMD 249; CMD 246";
    QTest::newRow("SE outside a subnegotiation") << "FF F0 41" << "41" << "CMD 240";
    QTest::newRow("CR NUL and CR LF stay as they came")
        << "0D 00 0D 0A" << "0D 00 0D 0A" << "";
    // A command other than the closing one ends the subnegotiation: its value is given up, the
    // command still counts, and the 41 after it is data.
    QTest::newRow("a command that cuts a subnegotiation")
        << "FF FA 2C 65 00 FF FB 01 41" << "41" << "DROPPED 44; WILL 1";
    // The capacity is counted on the value alone, without the option byte: 4096 bytes still come
    // out whole.
    QTest::newRow("a subnegotiation as long as the capacity")
        << "FF FA 2C 78*4096 FF F0 41" << "41" << "SB 44: 78*4096";
    // Even while dropping, the decoder must honour escapes: FF FF is part of the value and only FF
    // F0 ends it, or the 41 would be lost.
    QTest::newRow("one byte past the capacity is dropped, its end found")
        << "FF FA 2C 78*4097 FF FF FF F0 41" << "41" << "DROPPED 44";
    // 9000 bytes over three reads give one DROPPED, not one for each read.
    QTest::newRow("a long one in pieces, then data")
        << "FF FA 05 78*3000|78*3000 FF|FF|78*3000 FF F0 42 FF FF" << "42 FF" << "DROPPED 5";
}

void TestTelnetCodec::decode()
{
    QFETCH(QString, received);
    QFETCH(QString, data);
    QFETCH(QString, events);

    // One codec for all the reads of a row; a new one for each would forget a command cut between
    // two reads.
    TelnetCodec codec;
    QByteArray gotData;
    QStringList gotEvents;
    for (const QByteArray &read : reads(received)) {
        const TelnetCodec::Decoded decoded = codec.decode(read);
        gotData += decoded.data;
        for (const TelnetCodec::Event &event : decoded.events)
            gotEvents.append(eventText(event));
    }
    // Both sides go through hex(), so a row may write a run either way. The events are compared
    // apart from the data: their order among themselves is checked, not their place between the
    // bytes.
    QCOMPARE(hex(gotData), hex(bytesOf(data)));
    QCOMPARE(gotEvents.join(QStringLiteral("; ")), events);
}

void TestTelnetCodec::everyByteInAnyPieces()
{
    // Every byte value twice, framed and then read back in pieces of every size up to 7: the
    // device's bytes come out whole, whatever a read ends on.
    const QByteArray bytes = allBytes() + allBytes();
    const QByteArray framed = TelnetCodec::escaped(bytes);
    // FF occurs once in each of the two halves and only it is doubled, which makes two bytes more.
    QCOMPARE(framed.size(), bytes.size() + 2);
    for (qsizetype piece = 1; piece <= 7; ++piece) {
        TelnetCodec codec;
        QByteArray got;
        for (qsizetype i = 0; i < framed.size(); i += piece) {
            // mid() shortens the last piece by itself. With pieces of one byte every FF FF pair is
            // split.
            const TelnetCodec::Decoded decoded = codec.decode(framed.mid(i, piece));
            QVERIFY2(decoded.events.isEmpty(), qPrintable(QString::number(piece)));
            got += decoded.data;
        }
        QVERIFY2(got == bytes, qPrintable(QStringLiteral("pieces of %1").arg(piece)));
    }
}

// The framing runs here, while the table is built; encode() only compares the results.
void TestTelnetCodec::encode_data()
{
    QTest::addColumn<QByteArray>("framed");
    QTest::addColumn<QString>("expected");

    QTest::newRow("data without FF") << TelnetCodec::escaped(bytesOf("FE 18")) << "FE 18";
    QTest::newRow("data with FF doubled")
        << TelnetCodec::escaped(bytesOf("FF 00 FF FF")) << "FF FF 00 FF*4";
    QTest::newRow("an option") << TelnetCodec::option(TelnetCodec::kWill, 44) << "FF FB 2C";
    // The two FF of the speed become four and the closing FF makes five in a row, followed by F0.
    QTest::newRow("a speed of 65535 bit/s, its FF doubled")
        << TelnetCodec::subnegotiation(44, bytesOf("01 00 00 FF FF"))
        << "FF FA 2C 01 00 00 FF*5 F0";
    QTest::newRow("a subnegotiation without FF")
        << TelnetCodec::subnegotiation(44, bytesOf("05 08")) << "FF FA 2C 05 08 FF F0";
}

void TestTelnetCodec::encode()
{
    QFETCH(QByteArray, framed);
    QFETCH(QString, expected);
    QCOMPARE(hex(framed), expected);
}

QTEST_GUILESS_MAIN(TestTelnetCodec)
#include "tst_telnetcodec.moc"
