// How the query writes a reply for a script: its text with the bytes no one could read written
// out, its lines, its JSON object and its CSV row, whose fields a script reads back exactly.
#include "testbytes.h"
#include "link/linktext.h"
#include "query/exchangefields.h"
#include "query/reportformat.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Builds exchange outcomes by hand, passes them to the three report formats and compares the text
// they return with what a script should get. The lines and CSV formats share the escaped text of
// asciiText(), while JSON carries the characters themselves and leaves the escaping to its own
// syntax. Tests of single formats pin down the layout, and others read the written text back to
// show that no byte is lost. Nearly all the outcomes come from exchangeTwo(), with the fields a
// test cares about changed afterwards.
Q_DECLARE_METATYPE(ReplyFraming::End)

namespace {

// Exchange 2 of a run, its first byte 1.5 ms after the request.
ExchangeOutcome exchangeTwo(const QByteArray &reply, bool cut = false, qint64 lost = 0,
                            const QByteArray &after = {})
{
    // Fields not set here, such as the way the reply ended and the time it was asked, keep their
    // defaults; csv() sets both, as its row shows them.
    ExchangeOutcome outcome;
    outcome.number = 2;
    outcome.reply = reply;
    outcome.firstByteMs = 1.5;
    outcome.cut = cut;
    outcome.lost = lost;
    outcome.after = after;
    return outcome;
}

} // namespace

class TestReplyReport : public QObject
{
    Q_OBJECT

private slots:
    void asciiText_data();
    void asciiText();
    void everyByteReadsBack();
    void lines();
    void linesOfARun();
    void json_data();
    void json();
    void everyFormatKeepsEveryByte_data();
    void everyFormatKeepsEveryByte();
    void csv_data();
    void csv();
};

void TestReplyReport::asciiText_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("text");

    QTest::newRow("letters") << QByteArray("AB") << QStringLiteral("AB");
    // The length is given because the first byte is NUL, where the literal would otherwise end.
    QTest::newRow("NUL, CR and LF") << QByteArray("\x00\r\n", 3) << QStringLiteral("\\x00\\x0D\\x0A");
    // The reply is the four characters of an escape, not the byte 0x41. Doubling its backslash is
    // what keeps the two apart when the text is read back.
    QTest::newRow("a backslash, and one before an x") << QByteArray("\\x41") << QStringLiteral("\\\\x41");
    QTest::newRow("DEL") << QByteArray("\x7F") << QStringLiteral("\\x7F");
    QTest::newRow("Windows-1252 above 0x7F") << QByteArray("\x80\xE1\xF1\xA0")
                                             << QStringLiteral("€áñ\u00A0");
    // Windows-1252 has no character for 0x81, so the byte is written out as the control characters
    // are.
    QTest::newRow("a byte Windows-1252 leaves unassigned") << QByteArray("\x81") << QStringLiteral("\\x81");
}

void TestReplyReport::asciiText()
{
    QFETCH(QByteArray, reply);
    QTEST(ExchangeFields::asciiText(reply), "text");
}

void TestReplyReport::everyByteReadsBack()
{
    // Each \xNN is a byte and each \\ a backslash; every other character is one byte of
    // Windows-1252, so the text gives back every byte.
    const QString text = ExchangeFields::asciiText(allBytes());
    QByteArray back;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.mid(i, 2) == QLatin1String("\\\\")) {
            back.append('\\');
            // Steps over the second backslash. Left in place, it would pair with a following x and
            // be read as the start of an escape.
            ++i;
        } else if (text.mid(i, 2) == QLatin1String("\\x")) {
            bool ok = false;
            back.append(char(text.mid(i + 2, 2).toUInt(&ok, 16)));
            QVERIFY2(ok, qPrintable(text.mid(i, 4)));
            // Three more and the loop's own step pass the four characters of \xNN.
            i += 3;
        } else {
            const std::optional<quint8> byte = LinkText::byteOf(text[i]);
            // A character that stands for no byte would mean the text can't be read back.
            QVERIFY2(byte, qPrintable(text.mid(i, 1)));
            back.append(char(*byte));
        }
    }
    QCOMPARE(back, allBytes());
}

void TestReplyReport::lines()
{
    ExchangeOutcome outcome = exchangeTwo(QByteArray("\xFF\\", 2));
    // Four decimals on purpose: the time is written with three, as 0.412.
    outcome.firstByteMs = 0.4125;
    // The first four lines describe the first byte alone, 0xFF, while Ascii and Bytes give the
    // whole reply. A run of one exchange has no heading with its number.
    QCOMPARE(linesFormat(1)->exchange(outcome),
             QStringLiteral("Decimal: 255\nHexadecimal: FF\nBinario: 11111111\nOctal: 377\n"
                            "Ascii: ÿ\\\\\nBytes: FF 5C\nTiempo: 0.412 ms\n"));
}

void TestReplyReport::linesOfARun()
{
    // Each answered exchange headed by its number, a blank line between them; one without a
    // reply writes nothing, and leaves no blank line of its own.
    const std::unique_ptr<ReportFormat> format = linesFormat(3);
    // Texts are joined as a run would write them, so that a blank line at the start, at the end or
    // in place of exchange 2 would show.
    QString text;
    for (int number : {1, 2, 3}) {
        // An empty reply is what makes exchange 2 one without an answer.
        ExchangeOutcome outcome = exchangeTwo(number == 2 ? QByteArray() : QByteArray("A"));
        outcome.number = number;
        text += format->exchange(outcome);
    }
    const QString fields = QStringLiteral("Decimal: 65\nHexadecimal: 41\nBinario: 01000001\n"
                                          "Octal: 101\nAscii: A\nBytes: 41\nTiempo: 1.500 ms\n");
    QCOMPARE(text, "Consulta: 1\n" + fields + "\nConsulta: 3\n" + fields);
}

void TestReplyReport::json_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<qint64>("lost");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QJsonObject>("expected");

    // In JSON the quote and the NUL are part of the string itself, not written as \x00. The bytes
    // come as hexadecimal without blanks, and there is no "sobrante" when nothing followed the
    // reply.
    QTest::newRow("a whole reply")
        << QByteArray("A\"\x00", 3) << false << qint64(0) << QByteArray()
        << QJsonObject{{"consulta", 2}, {"respuesta", true}, {"decimal", 65},
                       {"hexadecimal", "41"}, {"binario", "01000001"}, {"octal", "101"},
                       {"ascii", QStringLiteral("A\"") + QChar(0)}, {"bytes", "412200"},
                       {"tiempo_ms", 1.5}, {"cortada", false}, {"perdidos", 0}};
    QTest::newRow("a cut reply with a tail")
        << QByteArray("\x80") << true << qint64(34464) << QByteArray("\x43\x44")
        << QJsonObject{{"consulta", 2}, {"respuesta", true}, {"decimal", 128},
                       {"hexadecimal", "80"}, {"binario", "10000000"}, {"octal", "200"},
                       {"ascii", "€"}, {"bytes", "80"}, {"tiempo_ms", 1.5}, {"cortada", true},
                       {"perdidos", 34464}, {"sobrante", "4344"}};
    // Without a reply the object has two keys. Its fields are left out, not set to null or zero,
    // although the outcome carries a time.
    QTest::newRow("no reply") << QByteArray() << false << qint64(0) << QByteArray()
                              << QJsonObject{{"consulta", 2}, {"respuesta", false}};
    // Bytes that came after the wait are still reported.
    QTest::newRow("no reply, bytes after its wait")
        << QByteArray() << false << qint64(0) << QByteArray("\x0A")
        << QJsonObject{{"consulta", 2}, {"respuesta", false}, {"sobrante", "0A"}};
}

void TestReplyReport::json()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, cut);
    QFETCH(qint64, lost);
    QFETCH(QByteArray, after);
    QFETCH(QJsonObject, expected);
    const QByteArray text = jsonFormat(1)->exchange(exchangeTwo(reply, cut, lost, after)).toUtf8();
    // The first line break is the last character, so each object takes one line and a script can
    // read the output line by line.
    QVERIFY2(text.indexOf('\n') == text.size() - 1, text.constData());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    // Objects are compared by key and value, so a missing or extra key fails but the order they
    // are written in doesn't matter.
    QCOMPARE(document.object(), expected);
}

void TestReplyReport::everyFormatKeepsEveryByte_data()
{
    QTest::addColumn<QByteArray>("reply");
    // The Ascii line's text, and the CSV's ascii field as it is written.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("csvText");

    // The literal is split because a hexadecimal escape takes every digit that follows: in one
    // piece, \x00A would be the single byte 0x0A.
    QTest::newRow("NUL") << QByteArray("\x00" "A", 2) << "\\x00A" << "\\x00A";
    // CSV puts a field with a quote between quotes and doubles the one inside.
    QTest::newRow("a quote") << QByteArray("A\"B") << "A\"B" << "\"A\"\"B\"";
    QTest::newRow("a comma") << QByteArray("1,2") << "1,2" << "\"1,2\"";
    QTest::newRow("a backslash") << QByteArray("C:\\") << "C:\\\\" << "C:\\\\";
    // Line breaks are already written out as escapes, so the field needs no quotes and the row
    // stays on one line.
    QTest::newRow("CR and LF") << QByteArray("\r\n") << "\\x0D\\x0A" << "\\x0D\\x0A";
    QTest::newRow("bytes from 0x80 to 0xFF")
        << QByteArray("\x80\xA0\xE1\xFF") << QStringLiteral("€\u00A0áÿ") << QStringLiteral("€\u00A0áÿ");
    // The quote and the comma call for the enclosing quotes, the leading quote is doubled, and the
    // backslash and control bytes are escaped as on the Ascii line.
    QTest::newRow("all of them") << QByteArray("\"\x00,\\\r\n\xF1", 7)
                                 << QStringLiteral("\"\\x00,\\\\\\x0D\\x0Añ")
                                 << QStringLiteral("\"\"\"\\x00,\\\\\\x0D\\x0Añ\"");
}

void TestReplyReport::everyFormatKeepsEveryByte()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, text);
    QFETCH(QString, csvText);
    const ExchangeOutcome outcome = exchangeTwo(reply);

    const QString lines = linesFormat(1)->exchange(outcome);
    // Seven line breaks for seven lines: no byte of the reply breaks the Ascii line in two.
    QVERIFY2(lines.contains("\nAscii: " + text + "\nBytes: ") && lines.count(u'\n') == 7,
             qPrintable(lines));

    const QJsonObject object =
        QJsonDocument::fromJson(jsonFormat(1)->exchange(outcome).toUtf8()).object();
    // The JSON text is the plain characters of the bytes, without the escapes of the other two
    // formats.
    QCOMPARE(object.value("ascii").toString(), LinkText::fromBytes(reply));
    QCOMPARE(QByteArray::fromHex(object.value("bytes").toString().toLatin1()), reply);

    const QString row = csvFormat(1)->exchange(outcome);
    QVERIFY2(row.endsWith("\r\n") && row.count(u'\n') == 1, qPrintable(row));
    const QString bytes = QString::fromLatin1(reply.toHex(' ').toUpper());
    // The commas on both sides make this a check of whole fields, so a stray quote or a missing
    // escape can't go unseen.
    QVERIFY2(row.contains(u',' + csvText + u',' + bytes + u','), qPrintable(row));
}

void TestReplyReport::csv_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<ReplyFraming::End>("end");
    QTest::addColumn<int>("offsetMinutes");
    QTest::addColumn<QString>("row");

    // Each exchange asked at 22:50:01.123 on 25 December 2026, by a clock this far from UTC.
    const auto row = [](const char *name, const QByteArray &reply, ReplyFraming::End end,
                        int offsetMinutes, const QString &rest) {
        QTest::newRow(name) << reply << end << offsetMinutes
                            << "2,2026-12-25T22:50:01.123" + rest + "\r\n";
    };
    using End = ReplyFraming::End;
    // The part shared by the rows for "A" at UTC, from the offset to the comma before the last
    // field.
    const QString replyA = QStringLiteral("+00:00,65,41,01000001,101,A,41,1.500,");
    // The byte fields describe the first byte, 65, while ascii and bytes give both; the bytes are
    // set apart by blanks here, unlike in JSON.
    row("a whole reply, at UTC", "AB", End::Paused, 0,
        "+00:00,65,41,01000001,101,AB,41 42,1.500,completa");
    // A reply ended by its count is as complete as one ended by a pause, so both carry the same
    // word.
    row("a counted reply, an hour ahead", "\xFF", End::Counted, 60,
        "+01:00,255,FF,11111111,377,ÿ,FF,1.500,completa");
    // The offset of -270 minutes is written as -04:30, beside the local hour.
    row("cut by its longest time, 4 h 30 behind", "A", End::TimeLimit, -270,
        "-04:30,65,41,01000001,101,A,41,1.500,cortada por --duracion");
    row("cut by the buffer", "A", End::BufferFull, 0, replyA + "cortada por el búfer");
    row("the line lost", "A", End::LineLost, 0, replyA + "línea perdida");
    // Eight commas leave the seven fields from decimal to tiempo_ms empty, so the last field keeps
    // its column. The outcome's 1.5 ms is not written.
    row("no reply: its reply's fields empty", "", End::Unanswered, 0, "+00:00,,,,,,,,sin respuesta");
}

void TestReplyReport::csv()
{
    QFETCH(QByteArray, reply);
    QFETCH(ReplyFraming::End, end);
    QFETCH(int, offsetMinutes);
    ExchangeOutcome outcome = exchangeTwo(reply);
    outcome.end = end;
    // QDateTime takes the offset in seconds: -270 minutes become -16200.
    outcome.askedAt = QDateTime(QDate(2026, 12, 25), QTime(22, 50, 1, 123), Qt::OffsetFromUTC,
                                offsetMinutes * 60);
    const std::unique_ptr<ReportFormat> format = csvFormat(1);
    // The header's ten names set the order of the fields in the rows; it comes from start(), apart
    // from the exchanges.
    QCOMPARE(format->start(),
             QStringLiteral("consulta,hora,decimal,hexadecimal,binario,octal,ascii,bytes,tiempo_ms,fin\r\n"));
    QTEST(format->exchange(outcome), "row");
}

QTEST_GUILESS_MAIN(TestReplyReport)
#include "tst_replyreport.moc"
