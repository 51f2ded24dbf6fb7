// A path that exists but is no serial port: a typed choice is refused with a message that says
// so, and at start the program ends with the same message.
#include "window/program.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Sends four paths that exist but are not serial ports into the program by two routes. typedPath
// enters the path in the port list of a running window and then checks that the old line still
// works. startUpPath puts it in RECEPCION_COM1 and calls runProgram, which must fail. initTestCase
// makes the file, the FIFO and the folder once, and both tests take their rows from kinds, so a
// kind added there is checked on both routes.
class TestNotAPort : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void typedPath_data();
    void typedPath();
    void startUpPath_data();
    void startUpPath();

private:
    void kinds();

    QTemporaryDir m_dir;
};

void TestNotAPort::initTestCase()
{
    QVERIFY2(m_dir.isValid(), qPrintable(m_dir.errorString()));
    QFile file(m_dir.filePath("file"));
    QVERIFY2(file.open(QIODevice::WriteOnly) && file.write("data") == 4, qPrintable(file.errorString()));
    // Nobody writes into the FIFO: anything that opened it to wait for a writer would hang here.
    QVERIFY2(::mkfifo(qPrintable(m_dir.filePath("fifo")), 0600) == 0, "made a FIFO");
    QVERIFY(QDir(m_dir.path()).mkdir("folder"));
}

void TestNotAPort::cleanup()
{
    // Qt Test calls this after each row, a failed one included, so a path that startUpPath put in
    // the variable does not reach the next row.
    qunsetenv("RECEPCION_COM1");
}

// Qt Test runs initTestCase before it asks for any rows, so the paths under m_dir exist by now.
// The kind column holds the Spanish words that must follow "no es un puerto serie: es" in the
// message.
void TestNotAPort::kinds()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("kind");

    QTest::newRow("/dev/null") << "/dev/null" << "un dispositivo que no es un terminal";
    QTest::newRow("regular file") << m_dir.filePath("file") << "un archivo normal";
    QTest::newRow("FIFO") << m_dir.filePath("fifo") << "una tubería con nombre (FIFO)";
    QTest::newRow("directory") << m_dir.filePath("folder") << "una carpeta";
}

void TestNotAPort::typedPath_data()
{
    kinds();
}

void TestNotAPort::typedPath()
{
    QFETCH(QString, path);
    QFETCH(QString, kind);
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    auto *list = w.form->findChild<QComboBox *>("Combo5");
    // Choosing Com 1 first gives the list a known text, which it must show again after the
    // refusal.
    list->lineEdit()->setText("Com 1");
    QTest::keyClick(list->lineEdit(), Qt::Key_Return);
    QVERIFY(w.openMessages().isEmpty());

    list->lineEdit()->setText(path);
    QTest::keyClick(list->lineEdit(), Qt::Key_Return);
    QTRY_VERIFY2(!w.openMessages().isEmpty(), "waited for the refusal");
    const QString message = w.openMessages().at(0)->text();
    for (const QString &part : {path + " no es un puerto serie: es " + kind,
                                QStringLiteral("Elija un dispositivo serie, por ejemplo /dev/ttyUSB0 o «Com 1»"),
                                QStringLiteral("(Detalle del sistema: "),
                                QStringLiteral("El puerto sigue siendo Com 1.")})
        QVERIFY2(message.contains(part), qPrintable(QStringLiteral("«%1» lacks «%2»").arg(message, part)));

    // The line stays where it was, and the list shows it again.
    QCOMPARE(list->currentText(), "Com 1");
    QCOMPARE(w.form->link().port().device, w.device.path());
    // The message is closed before the button is pressed. The exchange then shows that the line
    // still carries data, which an unchanged port name alone would not prove.
    w.openMessages().at(0)->close();
    w.device.setReply("ok");
    w.press("Command2");
    QTRY_VERIFY2(w.text("Text5") == "ok", "waited for an exchange on the unchanged line");
}

void TestNotAPort::startUpPath_data()
{
    kinds();
}

void TestNotAPort::startUpPath()
{
    QFETCH(QString, path);
    QFETCH(QString, kind);
    qputenv("RECEPCION_COM1", path.toLocal8Bit());
    MessageCatcher messages;

    // The count is checked before at(0) is read, because at() needs an index within the list.
    QCOMPARE(runProgram(), 1);
    QCOMPARE(messages.texts.size(), 1);
    const QString message = messages.texts.at(0);
    for (const QString &part : {"No se pudo abrir el puerto Com 1 (" + path + ").",
                                path + " no es un puerto serie: es " + kind,
                                QStringLiteral("en la variable de entorno RECEPCION_COM1"),
                                QStringLiteral("(Detalle del sistema: ")})
        QVERIFY2(message.contains(part), qPrintable(QStringLiteral("«%1» lacks «%2»").arg(message, part)));
    QVERIFY2(!messages.otherWindowShown, "no window is shown before the error");
}

QTEST_MAIN(TestNotAPort)
#include "tst_notaport.moc"
