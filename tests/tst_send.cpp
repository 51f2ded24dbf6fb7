// "Enviar" and its one-character box, with the test playing the device.
#include "widgetkit/programend.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QSignalSpy>

#include <QTest>

namespace {

// Sent through the line after the presses: once it has arrived, everything before it has too.
const QByteArray kSentinel("\x7F");

} // namespace

class TestSend : public QObject
{
    Q_OBJECT

private slots:
    void sendsTheCharacterAsOneByte_data();
    void sendsTheCharacterAsOneByte();
    void boxHoldsOneCharacter();
    void sendWhileReceiveWaits();
    void lastByteLeavesBeforeTheClose_data();
    void lastByteLeavesBeforeTheClose();
};

void TestSend::sendsTheCharacterAsOneByte_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("byte");
    QTest::addColumn<bool>("refused");

    QTest::newRow("ASCII letter") << "A" << QByteArray("\x41") << false;
    QTest::newRow("eñe") << QStringLiteral("ñ") << QByteArray("\xF1") << false;
    QTest::newRow("euro sign") << QStringLiteral("€") << QByteArray("\x80") << false;
    QTest::newRow("empty box") << "" << QByteArray() << false;
    QTest::newRow("outside Windows-1252") << QStringLiteral("Ā") << QByteArray() << true;
    QTest::newRow("half of a surrogate pair") << QString(QChar(0xD83D)) << QByteArray() << true;
}

void TestSend::sendsTheCharacterAsOneByte()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, byte);
    QFETCH(bool, refused);
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    w.field("Text6")->setText(typed);

    // Two presses: the box keeps its character, so the second sends it again.
    w.button("Command3")->click();
    w.button("Command3")->click();
    QVERIFY(w.form->link().output(kSentinel));
    QTRY_VERIFY2(w.device.received().endsWith(kSentinel), "waited for the sentinel byte");

    QCOMPARE(w.device.received(), byte + byte + kSentinel);
    QCOMPARE(w.text("Text6"), typed);
    const QList<QMessageBox *> messages = w.openMessages();
    QCOMPARE(messages.size(), refused ? 2 : 0);
    if (refused)
        QVERIFY2(messages.at(0)->text().contains("no se puede enviar"), qPrintable(messages.at(0)->text()));
}

void TestSend::boxHoldsOneCharacter()
{
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    QLineEdit *box = w.field("Text6");
    QCOMPARE(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(box->font().pointSize(), 12);
    QVERIFY(box->font().bold());

    QTest::keyClicks(box, "AB");
    QCOMPARE(box->text(), "A");
    box->clear();
    box->insert("XY");
    QCOMPARE(box->text(), "X");
}

void TestSend::sendWhileReceiveWaits()
{
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    // The device ignores the request; it answers the character sent while the request waits.
    w.device.setOnRequest([&](int) {
        w.field("Text6")->setText("Q");
        w.press("Command3");
    });
    QObject::connect(&w.device, &PtyDevice::bytesReceived, [&] {
        if (w.device.received().endsWith('Q'))
            w.device.write("R");
    });

    w.press("Command2");
    QTRY_VERIFY2(w.text("Text5") == "R", "waited for the answer to the sent character");
    QCOMPARE(w.device.received(), QByteArray("\xFE\x18Q"));
    QCOMPARE(w.text("Text1"), "82");
}

void TestSend::lastByteLeavesBeforeTheClose_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("Salir") << "Salir";
    QTest::newRow("close box") << "close box";
    QTest::newRow("another port chosen") << "another port";
}

void TestSend::lastByteLeavesBeforeTheClose()
{
    QFETCH(QString, how);
    PtyDevice second;
    QVERIFY2(second.isValid(), qPrintable(second.errorString()));
    qputenv("RECEPCION_COM2", second.path().toLocal8Bit());
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    QSignalSpy ended(&w.form->programEnd(), &ProgramEnd::programEnded);
    QVERIFY(ended.isValid());

    // The port is left right after Enviar, with no event handled in between. The device holds
    // the flow back while the byte is written and takes the line again only as the port is left,
    // so the byte is still the program's to send when the close begins.
    w.field("Text6")->setText("A");
    w.device.holdOutput(true);
    w.button("Command3")->click();
    w.device.holdOutput(false);
    if (how == "Salir") {
        w.button("Command1")->click();
        QCOMPARE(ended.size(), 1);
    } else if (how == "close box") {
        w.form->close();
        QCOMPARE(ended.size(), 1);
    } else {
        auto *list = w.form->findChild<QComboBox *>("Combo5");
        list->lineEdit()->setText("Com 2");
        QTest::keyClick(list->lineEdit(), Qt::Key_Return);
        QCOMPARE(w.form->link().port().device, second.path());
    }

    QTRY_VERIFY2(w.device.received() == "A", "waited for the byte sent before the port was left");
    QVERIFY(second.received().isEmpty());
    QVERIFY(w.openMessages().isEmpty());
}

QTEST_MAIN(TestSend)
#include "tst_send.moc"
