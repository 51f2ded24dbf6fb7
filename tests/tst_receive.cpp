// The receive exchange as the user meets it: a press of "Recibir" in the real window, a real
// pseudo-terminal, and the test playing the device.
#include "exchange/pendingreceives.h"
#include "link/linktext.h"
#include "testbytes.h"
#include "windowfixture.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

// Qt's serial port locks a device through a file named after its path.
QString lockFileFor(const QString &device)
{
    // Dropping five characters removes "/dev/", and each remaining slash becomes an underscore:
    // "/dev/pts/3" gives "LCK..pts_3". The device path must therefore start with "/dev/".
    const QString name = QStringLiteral("LCK..") + device.mid(5).replace(QLatin1Char('/'), QLatin1Char('_'));
    // The first folder that holds the file wins. An empty result means none of the three has it,
    // which is what callers test for with isEmpty().
    for (const char *folder : {"/run/lock", "/var/lock", "/tmp"}) {
        if (QFileInfo(QDir(QLatin1String(folder)), name).exists())
            return QDir(QLatin1String(folder)).filePath(name);
    }
    return QString();
}

} // namespace

// Every test builds its own WindowFixture, so no window, link or device state passes from one to
// the next. A slot ending in _data supplies the rows for the slot of the same name without that
// ending.
class TestReceive : public QObject
{
    Q_OBJECT

private slots:
    void replyFillsFields_data();
    void replyFillsFields();
    void replyInPiecesLeavesTheRest();
    void unaskedBytesAreTheNextReply();
    void nestedReceive();
    void manyWaitingPresses();
    void endingDuringWait_data();
    void endingDuringWait();
    void deviceGoneDuringWait();
    void longReplyIsShownWhole_data();
    void longReplyIsShownWhole();
    void lostBytesAreReported();
};

// The four number columns describe the first byte of the reply only. Binary is padded to eight
// digits and the others are not: 'A' is 65, 41, 01000001 and 101.
void TestReceive::replyFillsFields_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("hexadecimal");
    QTest::addColumn<QString>("binary");
    QTest::addColumn<QString>("octal");

    QTest::newRow("two letters") << QByteArray("AB") << "65" << "41" << "01000001" << "101";
    // The explicit length is needed because a C string would end at the zero byte and give an
    // empty reply.
    QTest::newRow("zero first") << QByteArray("\x00Z", 2) << "0" << "0" << "00000000" << "0";
    QTest::newRow("eight") << QByteArray("\x08") << "8" << "8" << "00001000" << "10";
    QTest::newRow("ten") << QByteArray("\x0A") << "10" << "A" << "00001010" << "12";
    // Bytes above 127 must be read as unsigned: 0xFE has to show as 254, not -2.
    QTest::newRow("request byte echoed") << QByteArray("\xFE") << "254" << "FE" << "11111110" << "376";
    QTest::newRow("all bits") << QByteArray("\xFF\x01") << "255" << "FF" << "11111111" << "377";
}

void TestReceive::replyFillsFields()
{
    QFETCH(QByteArray, reply);
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    w.device.setReply(reply);

    w.press("Command2");
    // The macro keeps the event loop running until the condition holds. The checks below don't
    // wait, so the other four fields must be filled by the time this one is seen to have text.
    QTRY_VERIFY2(!w.text("Text5").isEmpty(), "waited for the reply to fill the Ascii field");

    QCOMPARE(w.device.received(), kRequest);
    QTEST(w.text("Text1"), "decimal");
    QTEST(w.text("Text2"), "hexadecimal");
    QTEST(w.text("Text3"), "binary");
    QTEST(w.text("Text4"), "octal");
    // Text5 carries the whole reply, not just the byte that the number fields convert.
    QCOMPARE(w.text("Text5"), LinkText::fromBytes(reply));
    QVERIFY2(!QGuiApplication::overrideCursor(), "the busy pointer went with the wait");
}

void TestReceive::replyInPiecesLeavesTheRest()
{
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    w.device.setReply("A");
    w.press("Command2");
    QTRY_VERIFY2(w.text("Text5") == "A", "waited for the first piece to complete the exchange");

    // The rest of the answer comes after the exchange took its reply: it waits in the buffer.
    w.device.write("BC");
    // Both late bytes must be in the buffer before the next press; otherwise it could take "B"
    // alone.
    QTRY_VERIFY2(w.form->link().inBufferCount() == 2, "waited for the late piece to arrive");

    // The next press shows the leftover bytes, whatever the device answers to its request.
    w.device.setReply("Z");
    w.press("Command2");
    QTRY_VERIFY2(w.text("Text5") == "BC", "waited for the leftover bytes to be shown");
    // 66 is 'B', the first of the leftover bytes.
    QCOMPARE(w.text("Text1"), "66");
    // The one byte left is "Z": the second press was satisfied by "BC" and did not take the answer
    // to its own request.
    QTRY_VERIFY2(w.form->link().inBufferCount() == 1, "waited for the new answer to wait in turn");
    QCOMPARE(w.device.received(), kRequest + kRequest);
}

void TestReceive::unaskedBytesAreTheNextReply()
{
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    w.device.write("Hola");
    QTRY_VERIFY2(w.form->link().inBufferCount() == 4, "waited for the unasked bytes to arrive");

    w.press("Command2");
    QTRY_VERIFY2(w.text("Text5") == "Hola", "waited for the unasked bytes to be shown");
    QCOMPARE(w.text("Text1"), "72");
    // The request goes out even though bytes were already waiting to be shown.
    QCOMPARE(w.device.received(), kRequest);
}

void TestReceive::nestedReceive()
{
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    QStringList shown;
    // textChanged fires only when the text really differs, so the two replies must be different
    // for both to be counted.
    QObject::connect(w.field("Text5"), &QLineEdit::textChanged, [&](const QString &text) {
        shown.append(text);
        // The second press is answered; only now does the first one get its reply.
        if (text == "X")
            w.device.write("Y");
    });
    // The first request goes unanswered; while it waits, a second press sends its request and
    // waits too, and the first bytes to come answer that newer press.
    w.device.setOnRequest([&](int request) {
        // The press is made from inside the device's handler, so it starts while the first
        // exchange is still waiting.
        if (request == 1)
            w.press("Command2");
        else
            w.device.write("X");
    });

    w.press("Command2");
    QTRY_VERIFY2(shown.size() == 2, "waited for both exchanges to write their fields");
    QCOMPARE(shown, QStringList({"X", "Y"}));
    // 89 is 'Y': the older press finished last, so its values are the ones that stay in the
    // fields.
    QCOMPARE(w.text("Text1"), "89");
    QCOMPARE(w.device.requests(), 2);
    QVERIFY2(!QGuiApplication::overrideCursor(), "both busy pointers went with their waits");
}

void TestReceive::manyWaitingPresses()
{
    // A key held down on Recibir, with a device that never answers: every repeat is a press that
    // waits. Each one still sends its request at once, and none of them may cost the program.
    constexpr int kPresses = 10'000;
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    QSignalSpy ended(&w.form->programEnd(), &ProgramEnd::programEnded);
    QVERIFY(ended.isValid());
    // Held by reference, so each later call to waiting() sees the current count.
    const PendingReceives &pending = w.form->pendingReceives();
    const QString device = w.device.path();

    for (int i = 0; i < kPresses; ++i)
        w.press("Command2");
    // Ten thousand requests get 30 seconds in place of the macro's default of five.
    QTRY_VERIFY2_WITH_TIMEOUT(w.device.requests() == kPresses,
                              "waited for every press to send its request", 30000);
    QCOMPARE(w.device.received(), kRequest.repeated(kPresses));
    QCOMPARE(pending.waiting(), kPresses);
    QVERIFY2(QGuiApplication::overrideCursor(), "the busy pointer is up while presses wait");

    // The newest press takes the first bytes, the one before it the next.
    w.device.write("A");
    QTRY_VERIFY2(w.text("Text5") == "A", "waited for the first reply to be shown");
    QCOMPARE(w.text("Text1"), "65");
    // One arrival releases a single wait, leaving 9999; the second reply brings it to 9998.
    QCOMPARE(pending.waiting(), kPresses - 1);
    w.device.write("\xFE");
    QTRY_VERIFY2(w.text("Text1") == "254", "waited for the second reply to be shown");
    QCOMPARE(pending.waiting(), kPresses - 2);

    // The program is ended with 9998 presses still waiting, and all of them must unwind.
    w.press("Command1");
    QTRY_VERIFY2(ended.size() == 1, "waited for Salir to end the program");
    QCOMPARE(ended.at(0).at(0).toInt(), 0);
    QCOMPARE(pending.waiting(), 0);
    QVERIFY2(!QGuiApplication::overrideCursor(), "the busy pointer went with the waiting presses");
    QVERIFY(!w.form->link().isOpen());
    QVERIFY2(lockFileFor(device).isEmpty(), "no lock file is left behind");
}

void TestReceive::endingDuringWait_data()
{
    QTest::addColumn<bool>("byCloseBox");
    QTest::newRow("Salir") << false;
    QTest::newRow("close box") << true;
}

void TestReceive::endingDuringWait()
{
    QFETCH(bool, byCloseBox);
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    QSignalSpy ended(&w.form->programEnd(), &ProgramEnd::programEnded);
    QVERIFY(ended.isValid());
    bool busyWhileWaiting = false;
    // The handler runs once the device has the request, so the ending falls within the wait of the
    // exchange.
    w.device.setOnRequest([&](int) {
        const QCursor *cursor = QGuiApplication::overrideCursor();
        busyWhileWaiting = cursor && cursor->shape() == Qt::BusyCursor;
        // Queued, so that the window closes from the event loop after this handler has returned.
        if (byCloseBox)
            QMetaObject::invokeMethod(w.form.get(), &QWidget::close, Qt::QueuedConnection);
        else
            w.press("Command1");
    });
    const QString device = w.device.path();
    // Finding the lock while the port is open gives meaning to the empty result expected after the
    // end.
    QVERIFY2(!lockFileFor(device).isEmpty(), "the open port holds its lock");

    w.press("Command2");
    QTRY_VERIFY2(ended.size() == 1, "waited for the program to end");
    QCOMPARE(ended.at(0).at(0).toInt(), 0);
    QVERIFY(busyWhileWaiting);
    QVERIFY2(!QGuiApplication::overrideCursor(), "the busy pointer went with the wait");
    QVERIFY(!w.form->isVisible());
    QVERIFY(!w.form->link().isOpen());
    QVERIFY2(lockFileFor(device).isEmpty(), "no lock file is left behind");
    // The waiting exchange unwound without writing anything.
    w.device.write("late");
    for (const char *name : {"Text1", "Text2", "Text3", "Text4", "Text5"})
        QVERIFY2(w.text(name).isEmpty(), name);
}

void TestReceive::deviceGoneDuringWait()
{
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    QSignalSpy ended(&w.form->programEnd(), &ProgramEnd::programEnded);
    QVERIFY(ended.isValid());
    MessageCatcher messages;
    // The hang-up is queued so that the device does not go away inside its own handler.
    w.device.setOnRequest([&](int) {
        QMetaObject::invokeMethod(&w.device, &PtyDevice::hangUp, Qt::QueuedConnection);
    });

    w.press("Command2");
    QTRY_VERIFY2(ended.size() == 1, "waited for the lost line to end the program");
    // Losing the line ends the program with code 1, whereas Salir and the close box give 0.
    QCOMPARE(ended.at(0).at(0).toInt(), 1);
    // A failed comparison leaves the test here, so at(0) below is never reached with an empty
    // list.
    QCOMPARE(messages.texts.size(), 1);
    QVERIFY2(messages.texts.at(0).contains("Se perdió la comunicación"), qPrintable(messages.texts.at(0)));
    QVERIFY(messages.texts.at(0).contains("Com 1"));
    QVERIFY(!w.form->link().isOpen());
    QVERIFY(w.text("Text5").isEmpty());
}

void TestReceive::longReplyIsShownWhole_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("every byte value") << allBytes();
    // With 256 byte values to a round, 160 rounds make 40960 characters, beyond QLineEdit's
    // default limit of 32767.
    QTest::newRow("longer than a line edit keeps by default") << allBytes().repeated(160);
}

void TestReceive::longReplyIsShownWhole()
{
    QFETCH(QByteArray, reply);
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    // Sent ahead of the press, so that the whole of it is waiting when the exchange reads.
    w.device.write(reply);
    QTRY_VERIFY2(w.form->link().inBufferCount() == reply.size(), "waited for the whole reply");

    w.press("Command2");
    QTRY_VERIFY2(!w.text("Text5").isEmpty(), "waited for the reply to be shown");
    // The text holds one character for each byte, so the sizes must agree.
    QCOMPARE(w.text("Text5").size(), reply.size());
    // toBytes yields an optional, so text that could not be turned back into bytes would fail the
    // comparison too.
    QCOMPARE(LinkText::toBytes(w.text("Text5")), std::optional<QByteArray>(reply));
}

void TestReceive::lostBytesAreReported()
{
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    constexpr qsizetype kExtra = 1000;
    const QByteArray flood = QByteArray(SerialLink::kReceiveCapacity + kExtra, 'x');
    w.device.write(flood);
    // The buffer keeps kReceiveCapacity bytes and the link counts the 1000 beyond that as lost.
    QTRY_VERIFY2(w.form->link().lostCount() == kExtra, "waited for the flood to overflow the buffer");

    w.press("Command2");
    QTRY_VERIFY2(!w.openMessages().isEmpty(), "waited for the lost bytes to be reported");
    const QString message = w.openMessages().at(0)->text();
    // The number in this text is kExtra written out, so the two must change together.
    QVERIFY2(message.contains("Se perdieron 1000 bytes"), qPrintable(message));
    QCOMPARE(w.text("Text5").size(), SerialLink::kReceiveCapacity);
    // Reporting the loss sets the count back to zero, so the same bytes are not reported again.
    QCOMPARE(w.form->link().lostCount(), 0);
}

QTEST_MAIN(TestReceive)
#include "tst_receive.moc"
