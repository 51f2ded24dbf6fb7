// "Enviar" and its one-character box, with the test playing the device.
#include "windowfixture.h"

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

QTEST_MAIN(TestSend)
#include "tst_send.moc"
