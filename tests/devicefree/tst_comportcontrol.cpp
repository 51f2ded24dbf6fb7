// The dialogue with an RFC 2217 server, checked against scripts of what the server sends and when:
// the options agreed and refused, the line's settings going out one at a time, each waiting for
// its own answer, and what comes of each answer. And the sentences that tell the user.
#include "link/comportcontrol.h"
#include "link/comportmessages.h"
#include "link/linkmessages.h"
#include "settings/settingcatalog.h"

#include <QTest>

using namespace std::chrono_literals;
using Time = ComPortControl::Time;

// The dialogue table has a Phase column and the messages table a Result column; both pass through
// QMetaType on their way to QFETCH.
Q_DECLARE_METATYPE(ComPortControl::Phase)
Q_DECLARE_METATYPE(ComPortControl::Result)

namespace {

// Telnet as the scripts write it: "WILL COM" is IAC WILL 44, "SB COM 65 00 00 25 80 SE" a
// subnegotiation, other words bytes in hexadecimal, written as they go over the wire (a 0xFF
// of a value doubled by hand).
QByteArray wire(const QString &text)
{
    // BIN is built by length because its byte is zero: from a plain C string it would come out
    // empty.
    static const QHash<QString, QByteArray> words = {
        {"WILL", "\xFF\xFB"}, {"WONT", "\xFF\xFC"}, {"DO", "\xFF\xFD"}, {"DONT", "\xFF\xFE"},
        {"SB", "\xFF\xFA"}, {"SE", "\xFF\xF0"}, {"COM", "\x2C"}, {"BIN", QByteArray(1, '\0')},
        {"SGA", "\x03"}, {"ECHO", "\x01"},
    };
    QByteArray bytes;
    // A word found in the table gives its bytes; any other is read as one hexadecimal byte. A word
    // that is neither converts to 0, so a new command name must be added to the table first. Empty
    // text gives no bytes, which is how a bare ">" asks for silence.
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts))
        bytes += words.value(word, QByteArray(1, char(word.toUInt(nullptr, 16))));
    return bytes;
}

// Writes bytes in the scripts' own notation, such as "00 25 80", so that failures and expected
// columns can be compared with a script by eye. No bytes give an empty string.
QString hexOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// Spells text as words that wire() can read: "ser2net" becomes "73 65 72 32 6E 65 74". Put into a
// script as it is, it would be taken for a single word.
QString asciiHex(const char *text)
{
    return hexOf(QByteArray(text));
}

// "4800 7 E 2 X": speed, data bits, parity (N, E, O, M, S), stop bits, flow control (N, X for
// XON/XOFF, R for RTS/CTS; none when left out).
LineSettings lineOf(const QString &text)
{
    // Missing parts do not fail: value() gives an empty string or the stated default. "9600 8 N 1"
    // therefore has no flow control, and a stop field other than 2 or 1.5 means one stop bit.
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    LineSettings line;
    line.baudRate = parts.value(0).toInt();
    line.dataBits = QSerialPort::DataBits(parts.value(1).toInt());
    const QHash<QString, QSerialPort::Parity> parities = {
        {"N", QSerialPort::NoParity}, {"E", QSerialPort::EvenParity}, {"O", QSerialPort::OddParity},
        {"M", QSerialPort::MarkParity}, {"S", QSerialPort::SpaceParity}};
    line.parity = parities.value(parts.value(2));
    line.stopBits = parts.value(3) == "2" ? QSerialPort::TwoStop
        : parts.value(3) == "1.5"         ? QSerialPort::OneAndHalfStop
                                          : QSerialPort::OneStop;
    const QString flow = parts.value(4, "N");
    line.flowControl = flow == "X" ? QSerialPort::SoftwareControl
        : flow == "R"              ? QSerialPort::HardwareControl
                                   : QSerialPort::NoFlowControl;
    return line;
}

QString resultText(const ComPortControl::Result &result)
{
    // Indexed by the number of the setting, so the order here must be that of
    // ComPortControl::Setting; a setting added or moved there needs the same change here.
    static const char *const names[] = {"baud", "data", "parity", "stop", "flow", "dtr"};
    const QString name = QLatin1StringView(names[int(result.setting)]);
    // Only an answer that differs carries its bytes into the text, as in "data other 07": a taken
    // setting has the value asked for, and an unanswered one has none.
    switch (result.outcome) {
    case ComPortControl::Result::Outcome::Taken:
        return name + " taken";
    case ComPortControl::Result::Outcome::Other:
        return name + " other " + hexOf(result.answered);
    case ComPortControl::Result::Outcome::Unanswered:
        break;
    }
    return name + " unanswered";
}

// What a script leaves behind, as plain values that dialogue() can compare with its columns.
struct Run
{
    // Read once, after the last step, so a script can check a phase in the middle only by ending
    // there.
    ComPortControl::Phase phase = ComPortControl::Phase::Offering;
    QStringList results;
    QByteArray data;
    QString state;
    // Where the client's bytes were not those the script expects, and what they were.
    QString mismatch;
};

// Plays a script, steps apart by ';': "@5" lets the time pass to 5 ms (every deadline on the way
// is served), "< bytes" is what the server sends then ('|' between reads), "> bytes" what the
// client must have sent since the last such check, "= 4800 7 E 1" the line changed then. The
// client starts at 0 ms.
Run play(const LineSettings &line, const QString &script)
{
    // The control is given the time with each call and the script supplies it, so seconds of
    // waiting are tested without any real delay.
    ComPortControl control(line);
    Run run;
    Time now{0};
    control.start(now);
    int steps = 0;
    // Serves each deadline at its own moment instead of jumping to the end, because handling one
    // may set the next: a setting timing out at 1000 ms must be seen at 1000, even in a step to
    // 3000. The count of steps spans the whole script and ends the loop if a deadline never moves
    // on.
    const auto timersUntil = [&](Time until) {
        // A deadline falling on the step's own time is served. That makes "@999" the last moment
        // of waiting for something asked at 0 ms, and "@1000" the moment it is given up.
        while (control.nextDeadline() <= until && ++steps < 1000) {
            now = control.nextDeadline();
            control.timePassed(now);
        }
        // The clock never runs backwards, even if a script names an earlier time than the one it
        // has reached.
        now = std::max(now, until);
    };
    for (const QString &rawStep : script.split(u';', Qt::SkipEmptyParts)) {
        const QString step = rawStep.trimmed();
        const QString rest = step.mid(1).trimmed();
        // The first character chooses the action, so a step needs at least one. Empty parts are
        // dropped by split(), but a part of blanks alone is not, hence no script may end in "; "
        // with nothing after it.
        switch (step.at(0).unicode()) {
        case u'@':
            timersUntil(Time(std::chrono::milliseconds(rest.toInt())));
            break;
        case u'<':
            // Each piece is a separate call, as separate reads from the socket would be. Empty
            // pieces are kept, so a '|' at the end also tries a read of no bytes.
            for (const QString &read : rest.split(u'|'))
                run.data += control.arrived(now, wire(read));
            break;
        case u'=':
            control.change(now, lineOf(rest));
            break;
        case u'>': {
            // Taking the bytes empties the queue, so every check sees only what was sent after the
            // one before. A ">" with nothing behind it requires that nothing was sent.
            const QByteArray sent = control.takeOutgoing();
            // Only the first difference is kept, since the later ones usually follow from it.
            if (sent != wire(rest) && run.mismatch.isEmpty())
                run.mismatch = QStringLiteral("at «%1» the client sent %2").arg(step, hexOf(sent));
            break;
        }
        default:
            break;
        }
    }
    run.phase = control.phase();
    // Results are collected once at the end, in the order the control reported them, which the
    // expected column relies on.
    for (const ComPortControl::Result &result : control.takeResults())
        run.results.append(resultText(result));
    QStringList state;
    if (control.suspended())
        state.append("suspended");
    if (control.declined())
        state.append("declined");
    if (!control.serverSignature().isEmpty())
        state.append("signature " + QString::fromLatin1(control.serverSignature()));
    // Catches bytes sent after the last ">" step. A script that ends with "@2000" or "<" still
    // fails if the client says something unexpected, because no row expects "more sent".
    if (!control.takeOutgoing().isEmpty())
        state.append("more sent");
    run.state = state.join(", ");
    return run;
}

// What the client says first, and what ser2net says at a connection.
const QString kOffers = "WILL COM WILL BIN WILL SGA DO BIN DO SGA";
// Most of this agrees with what the client has already offered and needs no reply. Only WILL ECHO
// asks for something new, and it is refused; DO COM then lets the first setting out.
const QString kSer2netGreeting =
    "WILL SGA DO SGA WILL ECHO DONT ECHO DO BIN WILL BIN DO COM SB COM 6B 00 SE";

// The line 9600 8N1 without flow control, as the client asks for it and as a server answers.
const QString kAskBaud = "SB COM 01 00 00 25 80 SE", kTakeBaud = "SB COM 65 00 00 25 80 SE";
// The server answers with the request's code plus 100: 02 comes back as 66 in hexadecimal, 05 as
// 69. The value that follows is what the server really uses, and it has to equal the one asked
// for.
const QString kAskData = "SB COM 02 08 SE", kTakeData = "SB COM 66 08 SE";
const QString kAskParity = "SB COM 03 01 SE", kTakeParity = "SB COM 67 01 SE";
const QString kAskStop = "SB COM 04 01 SE", kTakeStop = "SB COM 68 01 SE";
const QString kAskFlow = "SB COM 05 01 SE", kTakeFlow = "SB COM 69 01 SE";
// DTR shares its code with the flow control, and only the value tells them apart: 01 is no flow
// control, 08 is DTR on. An answer therefore has to be matched by its value and by what is being
// waited for.
const QString kAskDtr = "SB COM 05 08 SE", kTakeDtr = "SB COM 69 08 SE";

// The opening of the default line through ser2net, up to the answer to the flow control.
QString openedUpToDtr()
{
    // Everything after the offers happens at 1 ms, so DTR is asked at 1 ms and its second ends at
    // 1001 ms. The rows that add "@999" or "@1500" fall on either side of that.
    return QStringList{"> " + kOffers, "@1", "< " + kSer2netGreeting, "> DONT ECHO " + kAskBaud,
                       "< " + kTakeBaud, "> " + kAskData, "< " + kTakeData, "> " + kAskParity,
                       "< " + kTakeParity, "> " + kAskStop, "< " + kTakeStop, "> " + kAskFlow,
                       "< " + kTakeFlow, "> " + kAskDtr}
        .join("; ");
}

// Leaves out DTR, whose outcome each row adds for itself.
const QString kAllTaken = "baud taken; data taken; parity taken; stop taken; flow taken";

} // namespace

// dialogue() plays scripts against a real ComPortControl; messages() builds results by hand and
// checks only the sentences made from them.
class TestComPortControl : public QObject
{
    Q_OBJECT

private slots:
    void dialogue_data();
    void dialogue();
    void messages_data();
    void messages();
};

// Each row is a line, a script and what must be left at the end: the phase, the results joined by
// "; ", the received bytes that were not Telnet's, and the flags that play() gathers.
void TestComPortControl::dialogue_data()
{
    using Phase = ComPortControl::Phase;
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("script");
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<QString>("results");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("state");

    const QString line = "9600 8 N 1";
    // A server that ignores DTR does not spoil the opening: the phase is Ready and the missing
    // answer is only reported.
    QTest::newRow("ser2net: every setting taken, DTR unanswered")
        << line << openedUpToDtr() + "; @1500; > " << Phase::Ready << kAllTaken + "; dtr unanswered"
        << "" << "";
    // At 999 ms the wait for DTR, begun at 1 ms, is still open, so no result for it may appear
    // yet.
    QTest::newRow("ready once the settings are answered, DTR's answer still awaited")
        << line << openedUpToDtr() + "; @999; > " << Phase::Ready << kAllTaken << "" << "";
    QTest::newRow("DTR answered")
        << line << openedUpToDtr() + "; < " + kTakeDtr + "; > " << Phase::Ready
        << kAllTaken + "; dtr taken" << "" << "";
    // The answer of 7 data bits to a request for 8 ends the opening. The parity is never asked,
    // and the silence still holds at 3000 ms.
    QTest::newRow("the server answers other data bits: nothing more goes out")
        << line
        << "> " + kOffers + "; < DO COM; > " + kAskBaud + "; < " + kTakeBaud + "; > " + kAskData
               + "; < SB COM 66 07 SE; > ; @3000; > "
        << Phase::Refused << "baud taken; data other 07" << "" << "";
    QTest::newRow("no answer to the speed within a second")
        << line << "> " + kOffers + "; < DO COM; > " + kAskBaud + "; @999; > ; @1000; > "
        << Phase::Refused << "baud unanswered" << "" << "";
    // Bytes that are not Telnet must reach the user even though the port is about to be given up.
    // The wait for DO COM runs from the start, hence the end at 1000 ms rather than 1010.
    QTest::newRow("a raw port: its bytes, and no DO COM-PORT-OPTION")
        << line << "> " + kOffers + "; @10; < 48 6F 6C 61; @999; > ; @1000" << Phase::NoComPort
        << "" << "48 6F 6C 61" << "";
    // An open refusal ends the wait at once, with no time passing, and sets "declined", which sets
    // it apart from a server that merely stays silent.
    QTest::newRow("DONT COM-PORT-OPTION")
        << line << "> " + kOffers + "; < DONT COM WONT BIN DONT BIN; > " << Phase::NoComPort
        << "" << "" << "declined";
    // The value is cut twice, so a subnegotiation has to be kept from one read to the next. The
    // phase is still Opening because the data bits are now waiting for their answer.
    QTest::newRow("an answer arriving in pieces")
        << line
        << "> " + kOffers + "; < DO COM; > " + kAskBaud
               + "; < SB COM 65 00|00 25|80 SE; > " + kAskData
        << Phase::Opening << "baud taken" << "" << "";
    // 65535 is 00 00 FF FF, and every FF is doubled on the wire. The read is cut between the two
    // halves of a doubled FF, so the client has to remember a lone FF across reads and not take it
    // for the start of a command.
    QTest::newRow("escaped FF inside a speed, both ways")
        << "65535 8 N 1"
        << "> " + kOffers + "; < DO COM; > SB COM 01 00 00 FF FF FF FF SE"
               + "; < SB COM 65 00 00 FF|FF FF FF SE|; > " + kAskData
        << Phase::Opening << "baud taken" << "" << "";
    // The speed 255 holds one FF, sent as FF FF, and the answer 00 00 00 FE is 254. Being off by
    // one is enough to count as another value.
    QTest::newRow("a speed of 255 bit/s, answered as 254")
        << "255 8 N 1"
        << "> " + kOffers + "; < DO COM; > SB COM 01 00 00 00 FF FF SE"
               + "; < SB COM 65 00 00 00 FE SE"
        << Phase::Refused << "baud other 00 00 00 FE" << "" << "";
    // The answers for data bits and parity come before either was asked. If they were stored, the
    // data bits would pass at once; instead they are asked as usual and time out.
    QTest::newRow("an answer to a setting not asked yet counts for nothing")
        << line
        << "> " + kOffers + "; < DO COM " + kTakeData + " " + kTakeParity + "; > " + kAskBaud
               + "; < " + kTakeBaud + "; > " + kAskData + "; @2000"
        << Phase::Refused << "baud taken; data unanswered" << "" << "";
    // The right answer, arriving once the second is over, neither reverses the refusal nor sets
    // the next setting going.
    QTest::newRow("a late answer is credited to no later request")
        << line
        << "> " + kOffers + "; < DO COM; > " + kAskBaud + "; @1000; < " + kTakeBaud + "; > "
        << Phase::Refused << "baud unanswered" << "" << "";
    // Plain bytes stand between the subnegotiations and must come out as 41 42 43, with nothing
    // lost or added. 6C suspends and 64 with text is the server's signature; the others, among
    // them one of another option and one holding a doubled FF, are skipped. None of them gets a
    // reply.
    QTest::newRow("notices, flow control, signature and unknown subnegotiations are read")
        << line
        << "> " + kOffers + "; < DO COM; > " + kAskBaud
               + "; < 41 SB COM 6A 60 SE 42 SB COM 6B 30 SE SB COM 6C SE SB COM 64 "
               + asciiHex("ser2net") + " SE SB 18 01 SE SB COM 7F FF FF SE 43; > ; @1000"
        << Phase::Refused << "baud unanswered" << "41 42 43" << "suspended, signature ser2net";
    // 6D lifts the suspension that 6C set, so the state ends empty. Both are read although the
    // server never said DO COM.
    QTest::newRow("flow control resumed")
        << line << "> " + kOffers + "; < SB COM 6C SE SB COM 6D SE; > ; @1000" << Phase::NoComPort << ""
        << "" << "";
    // An empty signature is a request for the client's own. The reply uses the client's code 00
    // and goes out after the speed, in the order things came.
    QTest::newRow("the server asks for the client's signature")
        << line
        << "> " + kOffers + "; < DO COM SB COM 64 SE; > " + kAskBaud + " SB COM 00 "
               + asciiHex("recepcion-serial") + " SE; @1000"
        << Phase::Refused << "baud unanswered" << "" << "";
    // WILL and DO for BIN and SGA only confirm the client's offers. The unknown options are
    // refused the first time and met with silence when repeated, as two sides answering every
    // repeat could go on for ever.
    QTest::newRow("other options refused once each, answers never answered")
        << line
        << "> " + kOffers
               + "; < WILL BIN DO BIN WILL SGA DO SGA; > ; < WILL ECHO DO 18 WILL 05; "
                 "> DONT ECHO WONT 18 DONT 05; < WILL ECHO DO 18 WILL 05 DONT ECHO WONT ECHO; > ; @1000"
        << Phase::NoComPort << "" << "" << "";
    // Leaving an agreed option has to be confirmed, but the second WONT BIN changes nothing and
    // gets no reply.
    QTest::newRow("an option in use that the server stops is acknowledged once")
        << line << "> " + kOffers + "; < WILL BIN WONT BIN WONT BIN DO SGA DONT SGA; > DONT BIN WONT SGA; @1000"
        << Phase::NoComPort << "" << "" << "";
    // These refuse options that were never in use, so there is no change to confirm.
    QTest::newRow("the server refusing what the client asked is not answered")
        << line << "> " + kOffers + "; < DONT BIN WONT BIN DONT SGA WONT SGA; > ; @1000"
        << Phase::NoComPort << "" << "" << "";
    // The speed 4800 is 12 C0 in hexadecimal and even parity is 03. Data bits, stop bits, flow
    // control and DTR are the same as before and are not sent, while the parity still waits for
    // the speed's answer.
    QTest::newRow("a live change sends only what changed")
        << line
        << openedUpToDtr() + "; < " + kTakeDtr + "; > ; = 4800 8 E 1; > SB COM 01 00 00 12 C0 SE"
               + "; < SB COM 65 00 00 12 C0 SE; > SB COM 03 03 SE; < SB COM 67 03 SE; > "
        << Phase::Ready << kAllTaken + "; dtr taken; baud taken; parity taken" << "" << "";
    // The server answers 4B 00, which is 19200. The phase stays Ready, as the port is already in
    // use, and going back to 9600 must really be sent: the server no longer has that speed, even
    // though it once took it.
    QTest::newRow("a live change refused, then the old value goes out again")
        << line
        << openedUpToDtr() + "; < " + kTakeDtr + "; = 4800 8 N 1; > SB COM 01 00 00 12 C0 SE"
               + "; < SB COM 65 00 00 4B 00 SE; = 9600 8 N 1; > " + kAskBaud + "; < " + kTakeBaud
               + "; > "
        << Phase::Ready << kAllTaken + "; dtr taken; baud other 00 00 4B 00; baud taken" << ""
        << "";
    // The change comes while the speed is waiting. The speed is the same, so it is not asked
    // again, and the settings still to come go out with their new values 7, 03 and 02 instead of
    // the old ones.
    QTest::newRow("a change while the opening runs joins it in order")
        << line
        << "> " + kOffers + "; < DO COM; > " + kAskBaud + "; = 9600 7 E 2; < " + kTakeBaud
               + "; > SB COM 02 07 SE; < SB COM 66 07 SE; > SB COM 03 03 SE; < SB COM 67 03 SE"
               + "; > SB COM 04 02 SE; < SB COM 68 02 SE; > " + kAskFlow + "; < " + kTakeFlow
               + "; > " + kAskDtr + "; < " + kTakeDtr
        << Phase::Ready << kAllTaken + "; dtr taken" << "" << "";
    // The codes do not follow the size of the value: 1.5 stop bits is 03 while 2 is 02. DTR was
    // asked at 0 ms here, so "@1000" is just enough for it to time out.
    QTest::newRow("XON/XOFF, mark parity and 1.5 stop bits in RFC 2217's codes")
        << "1200 5 M 1.5 X"
        << "> " + kOffers + "; < DO COM; > SB COM 01 00 00 04 B0 SE; < SB COM 65 00 00 04 B0 SE"
               + "; > SB COM 02 05 SE; < SB COM 66 05 SE; > SB COM 03 04 SE; < SB COM 67 04 SE"
               + "; > SB COM 04 03 SE; < SB COM 68 03 SE; > SB COM 05 02 SE; < SB COM 69 02 SE"
               + "; > " + kAskDtr + "; @1000"
        << Phase::Ready << kAllTaken + "; dtr unanswered" << "" << "";
    // The withdrawal is confirmed with WONT COM, and the waiting speed is reported unanswered
    // there and then, without waiting out its second.
    QTest::newRow("COM-PORT-OPTION withdrawn while a setting waits")
        << line << "> " + kOffers + "; < DO COM; > " + kAskBaud + "; < DONT COM; > WONT COM"
        << Phase::NoComPort << "baud unanswered" << "" << "declined";
}

void TestComPortControl::dialogue()
{
    QFETCH(QString, line);
    QFETCH(QString, script);
    QFETCH(ComPortControl::Phase, phase);
    QFETCH(QString, results);
    QFETCH(QString, data);
    QFETCH(QString, state);

    const Run run = play(lineOf(line), script);
    // Checked first because it names the step where the exchange went astray; the comparisons
    // below would show only the consequences.
    QVERIFY2(run.mismatch.isEmpty(), qPrintable(run.mismatch));
    QCOMPARE(run.results.join("; "), results);
    QCOMPARE(run.phase, phase);
    QCOMPARE(hexOf(run.data), data);
    QCOMPARE(run.state, state);
}

void TestComPortControl::messages_data()
{
    using Setting = ComPortControl::Setting;
    using Outcome = ComPortControl::Result::Outcome;
    QTest::addColumn<ComPortControl::Result>("result");
    QTest::addColumn<QString>("message");

    // Default settings, which the sentences below expect to be 9600 bit/s, 8 data bits, no parity
    // and 1 stop bit.
    const LineSettings line;
    // The value asked for comes from the line through valueOf(), so a row gives only what the
    // server answered.
    const auto result = [&line](Setting setting, Outcome outcome, const QString &answered) {
        return ComPortControl::Result{setting, outcome, ComPortControl::valueOf(setting, line),
                                      wire(answered)};
    };
    const QString port = "El puerto rfc2217://banco:2217 no acepta ";
    QTest::newRow("other data bits")
        << result(Setting::DataSize, Outcome::Other, "07")
        << port + "8 bits de datos: el servidor respondió 7 bits de datos.";
    QTest::newRow("other parity")
        << result(Setting::Parity, Outcome::Other, "03")
        << port + "trabajar sin paridad: el servidor respondió paridad par.";
    QTest::newRow("other speed")
        << result(Setting::BaudRate, Outcome::Other, "00 00 4B 00")
        << port + "la velocidad de 9600 bit/s: el servidor respondió 19200 bit/s.";
    QTest::newRow("other stop bits")
        << result(Setting::StopSize, Outcome::Other, "03")
        << port + "1 bit de parada: el servidor respondió 1,5 bits de parada.";
    // 09 is no parity code, so the sentence shows the number instead of a name.
    QTest::newRow("a parity code of none")
        << result(Setting::Parity, Outcome::Other, "09")
        << port + "trabajar sin paridad: el servidor respondió una paridad desconocida (código 9).";
    // Read as a number, 00 25 80 would be 9600, the very speed asked for. A speed takes four
    // bytes, so the length decides and the bytes are shown as they came.
    QTest::newRow("a speed of three bytes")
        << result(Setting::BaudRate, Outcome::Other, "00 25 80")
        << port
            + "la velocidad de 9600 bit/s: el servidor respondió un valor que no es de este ajuste "
              "(bytes 00 25 80).";
    QTest::newRow("an empty answer")
        << result(Setting::DataSize, Outcome::Other, "")
        << port + "8 bits de datos: el servidor respondió sin ningún valor.";
    QTest::newRow("no answer")
        << result(Setting::BaudRate, Outcome::Unanswered, "")
        << port + "la velocidad de 9600 bit/s: el servidor no respondió en 1 s.";
    // DTR is a notice, the port's own.
    const QString dtr = "El puerto rfc2217://banco:2217 se abrió, pero el adaptador no activó la "
                        "señal DTR (el sistema respondió: ";
    // Unlike the other settings this one leaves the port open, so the sentence says so and puts
    // the cause in brackets.
    QTest::newRow("DTR unanswered")
        << result(Setting::Dtr, Outcome::Unanswered, "") << dtr + "el servidor no respondió en 1 s).";
    QTest::newRow("DTR answered off")
        << result(Setting::Dtr, Outcome::Other, "09")
        << dtr + "el servidor respondió el código 9 en lugar del de DTR activada, 8).";
}

void TestComPortControl::messages()
{
    QFETCH(ComPortControl::Result, result);
    QFETCH(QString, message);

    const PortId port{"rfc2217://banco:2217", "rfc2217://banco:2217", 0};
    // Mirrors the two fates of a failed setting: DTR gives a notice with its cause, any other a
    // refusal that also names the option and the value chosen. The 1s passed in is what appears as
    // "1 s" in the sentences.
    const QString text = result.setting == ComPortControl::Setting::Dtr
        ? LinkMessages::dtrRefused(port, ComPortMessages::dtrCause(result, 1s))
        : LinkMessages::settingRefused(
              port, SettingCatalog::chosen(ComPortControl::optionOf(result.setting), LineSettings()),
              ComPortMessages::refusal(result, 1s));
    // Only the first line is compared; whatever advice follows it is free to change.
    QCOMPARE(text.section(u'\n', 0, 0), message);

    // The raw port's message names the socket:// line that reaches it.
    const LineName name = *LineName::parse("rfc2217://banco:2217").name;
    for (const bool declined : {false, true}) {
        const QString noComPort = ComPortMessages::noComPort(name, declined, 1s);
        QVERIFY2(noComPort.contains("socket://banco:2217"), qPrintable(noComPort));
        QVERIFY2(noComPort.startsWith("No se pudo abrir el puerto rfc2217://banco:2217."),
                 qPrintable(noComPort));
    }
}

QTEST_GUILESS_MAIN(TestComPortControl)
#include "tst_comportcontrol.moc"
