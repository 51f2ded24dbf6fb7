// The window's start and end with its line on a pseudo-terminal: Salir closes the port, and a port
// that another program holds ends the program before any window.
#include "window/program.h"
#include "windowfixture.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>

// Covers both ends of the port's life. One case drives a loaded window through the fixture until
// Salir ends it and reads the result from ProgramEnd's signal; the other calls runProgram() itself
// with port 1 already taken and reads the returned status.
class TestWindowLine : public QObject
{
    Q_OBJECT

private slots:
    void spaceOnSalirClosesThePort();
    void portHeldByAnotherEndsBeforeAnyWindow();
};

void TestWindowLine::spaceOnSalirClosesThePort()
{
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    QSignalSpy ended(&w.form->programEnd(), &ProgramEnd::programEnded);
    QVERIFY(ended.isValid());
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    // Space goes to whichever widget has the focus, and focusWidget() is null until the window is
    // active, so the key press must wait for the focus.
    QTRY_VERIFY2(QApplication::focusWidget() == w.button("Command1"), "waited for the focus on Salir");

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTRY_VERIFY2(ended.size() == 1, "waited for the program to end");
    QCOMPARE(ended.at(0).at(0).toInt(), 0);
    QVERIFY(!w.form->link().isOpen());
}

void TestWindowLine::portHeldByAnotherEndsBeforeAnyWindow()
{
    PtyDevice device;
    QVERIFY2(device.isValid(), qPrintable(device.errorString()));
    QSerialPort holder(device.path());
    // QSerialPort takes the port for itself alone, and holder keeps it until the test returns, so
    // runProgram() finds it taken.
    QVERIFY2(holder.open(QIODevice::ReadWrite), qPrintable(holder.errorString()));
    qputenv("RECEPCION_COM1", device.path().toLocal8Bit());
    MessageCatcher messages;

    QCOMPARE(runProgram(), 1);
    QCOMPARE(messages.texts.size(), 1);
    for (const QString &saying : {QStringLiteral("Com 1"), QStringLiteral("Otro programa está usando el puerto"),
                                  QStringLiteral("Cierre ese programa"), device.path()})
        QVERIFY2(messages.texts.at(0).contains(saying), qPrintable(messages.texts.at(0)));
    QVERIFY2(!messages.otherWindowShown, "no window is shown before the error");
}

QTEST_MAIN(TestWindowLine)
#include "tst_windowline.moc"
