// The port options panel: its lists, and choices that reach the open line.
#include "exchange/pendingreceives.h"
#include "messagecatcher.h"
#include "testbytes.h"
#include "window/outsideend.h"
#include "windowfixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>

namespace {

// Types a value into a list and presses Enter, as a user choosing by keyboard.
void choose(QComboBox *list, const QString &text)
{
    // Qt Test types only ASCII keys; the text goes in as an edit, the Enter as a key.
    list->lineEdit()->setText(text);
    // setText sets off neither textEdited nor inline completion, so the text stays exactly as
    // given. The Return key is what confirms it, even for an empty text.
    QTest::keyClick(list->lineEdit(), Qt::Key_Return);
}

} // namespace

// Each test starts its own window on a pseudo-terminal, w.device, which the window opens as Com 1.
// Choices go in through the real lists, found by object name: Combo5 port, Combo1 speed, Combo2
// parity, Combo3 data bits, Combo4 stop bits. The results are read from the link, from the device
// side, or from an exchange started with Command2 whose answer shows in Text5.
class TestOptions : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void listsOfferTheirEntries_data();
    void listsOfferTheirEntries();
    void choosingComTwoMovesTheExchange_data();
    void choosingComTwoMovesTheExchange();
    void pressesWaitingOnALeftPortEnd();
    void pressesWaitThroughANewSpeed();
    void theOpenDeviceByAnotherName_data();
    void theOpenDeviceByAnotherName();
    void emptiedListGoesBackToTheStart();
    void speedAndStopBitsReachTheLine();
    void parityAndDataBitsAsThePortReportsThem();
    void unusableChoiceLeavesTheLineWorking_data();
    void unusableChoiceLeavesTheLineWorking();
    void typedValueIsTakenAsTyped_data();
    void typedValueIsTakenAsTyped();
    void halfTypedValueAtTheEnd_data();
    void halfTypedValueAtTheEnd();
};

void TestOptions::cleanup()
{
    // Qt Test calls this after each test function and data row, also when a check has returned
    // early. The environment belongs to the whole process, so without this a later window would
    // find Com 2 leading to a pseudo-terminal that is already gone.
    qunsetenv("RECEPCION_COM2");
}

void TestOptions::listsOfferTheirEntries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("Com") << "Combo5" << QStringList{"Com 1", "Com 2", "Com 3", "Com 4"};
    QTest::newRow("Velocidad") << "Combo1"
                               << QStringList{"110", "150", "300", "600", "1200", "2400", "4800", "9600"};
    QTest::newRow("Paridad") << "Combo2" << QStringList{"Sin Paridad", "Paridad Par", "Paridad Impar"};
    QTest::newRow("Datos") << "Combo3" << QStringList{"7 Datos", "8 Datos"};
    QTest::newRow("Parada") << "Combo4" << QStringList{"1 Bit", "2 Bit"};
}

void TestOptions::listsOfferTheirEntries()
{
    QFETCH(QString, name);
    QFETCH(QStringList, entries);
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    // findChild gives null when no list has that name, so the next check has to come before the
    // first use of the pointer.
    auto *list = w.form->findChild<QComboBox *>(name);
    QVERIFY2(list, qPrintable(name));
    QVERIFY(list->isEditable());

    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown.append(list->itemText(i));
    // The port list goes on with the devices present on this machine.
    QCOMPARE(shown.mid(0, entries.size()), entries);
    // The comparison above sees only the first entries.size() texts. A ninth speed after the eight
    // expected ones would pass there and fail here. The port list is left out because its length
    // depends on the machine.
    if (name != "Combo5")
        QCOMPARE(shown.size(), entries.size());
}

void TestOptions::choosingComTwoMovesTheExchange_data()
{
    QTest::addColumn<bool>("fromTheList");
    QTest::newRow("picked from the list") << true;
    QTest::newRow("typed") << false;
}

// The move is shown from three sides: the link names the second device, the first one can be
// opened by others again, and the request arrives at the second device alone.
void TestOptions::choosingComTwoMovesTheExchange()
{
    QFETCH(bool, fromTheList);
    PtyDevice second;
    QVERIFY2(second.isValid(), qPrintable(second.errorString()));
    // The variable gives Com 2 its device. It is set before the window exists, so the window can't
    // have looked for Com 2 without it.
    qputenv("RECEPCION_COM2", second.path().toLocal8Bit());
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    second.setReply("2");
    auto *list = w.form->findChild<QComboBox *>("Combo5");

    if (fromTheList) {
        list->showPopup();
        QAbstractItemView *view = list->view();
        QTRY_VERIFY2(view->isVisible(), "waited for the list to open");
        // Rows count from 0, so row 1 is "Com 2". This only moves the highlight; the Return key
        // sent to the view makes the choice and closes the list.
        view->setCurrentIndex(list->model()->index(1, 0));
        QTest::keyClick(view, Qt::Key_Return);
    } else {
        // Lower case and no space: the typed name has to reach the same port as the entry "Com 2".
        choose(list, "com2");
    }
    QTRY_VERIFY2(w.form->link().port().device == second.path(), "waited for the line to move to Com 2");
    QVERIFY2(freeForOthers(w.device.path()), "the first port was released");

    w.press("Command2");
    QTRY_VERIFY2(w.text("Text5") == "2", "waited for the answer from Com 2");
    QCOMPARE(second.received(), kRequest);
    QVERIFY(w.device.received().isEmpty());
}

// A press belongs to the port it was made on. Leaving the port has to end the presses that wait
// there, or the first byte from the new port would be shown as their answer.
void TestOptions::pressesWaitingOnALeftPortEnd()
{
    PtyDevice second;
    QVERIFY2(second.isValid(), qPrintable(second.errorString()));
    qputenv("RECEPCION_COM2", second.path().toLocal8Bit());
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    auto *list = w.form->findChild<QComboBox *>("Combo5");
    // Port 1 never answers; while its requests wait the user moves to Com 2, whose device
    // speaks without being asked.
    w.press("Command2");
    w.press("Command2");
    // Both requests have to be out before the move, so that two presses really are waiting when
    // the port is left.
    QTRY_VERIFY2(w.device.requests() == 2, "waited for both requests on port 1");
    QCOMPARE(w.form->pendingReceives().waiting(), 2);
    choose(list, "Com 2");
    QTRY_VERIFY2(w.form->link().port().device == second.path(), "waited for the line to move to Com 2");
    // Checked without a retry: by the time the link names the new device, no press may still be
    // waiting.
    QCOMPARE(w.form->pendingReceives().waiting(), 0);
    // Qt keeps override cursors on a stack and returns null only when it is empty. With two
    // presses ended at once, a single missed restore would show here.
    QVERIFY2(QGuiApplication::overrideCursor() == nullptr, "no busy pointer once nothing waits");

    second.write("K");
    QTRY_VERIFY2(w.form->link().inBufferCount() == 1, "waited for Com 2's unasked byte");
    QVERIFY2(w.text("Text5").isEmpty(), "no press that waited on port 1 shows Com 2's byte");

    // The byte is kept, as any unasked byte is, for the next press.
    w.press("Command2");
    QTRY_VERIFY2(w.text("Text5") == "K", "waited for the next press to show the kept byte");
    // The kept byte is shown at once; the request may still be on its way.
    QTRY_COMPARE(second.received(), kRequest);
}

// The counterpart of the port change: a new speed keeps the same device, so the waiting press
// stays (waiting() is still 1) and takes the reply that comes after the change.
void TestOptions::pressesWaitThroughANewSpeed()
{
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    w.press("Command2");
    QTRY_VERIFY2(w.device.requests() == 1, "waited for the request");
    choose(w.form->findChild<QComboBox *>("Combo1"), "1200");
    QTRY_COMPARE(w.form->link().settings().baudRate, 1200);
    QCOMPARE(w.form->pendingReceives().waiting(), 1);
    w.device.write("S");
    QTRY_VERIFY2(w.text("Text5") == "S", "waited for the press to get its reply at the new speed");
}

void TestOptions::theOpenDeviceByAnotherName_data()
{
    QTest::addColumn<bool>("throughALink");
    QTest::newRow("its path") << false;
    QTest::newRow("a link to it") << true;
}

// The list is given the open device's own path, or a symbolic link whose name differs but leads to
// the same device. Comparing the names as text would miss the second case.
void TestOptions::theOpenDeviceByAnotherName()
{
    QFETCH(bool, throughALink);
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString name = w.device.path();
    if (throughALink) {
        name = dir.filePath("com");
        QVERIFY(QFile::link(w.device.path(), name));
    }

    // The device is already ours: choosing it again must not meet our own lock.
    choose(w.form->findChild<QComboBox *>("Combo5"), name);
    // value(0) gives null on an empty list, where at(0) would not be allowed. The description can
    // therefore be built even when there is no message and the check passes.
    QVERIFY2(w.openMessages().isEmpty(), qPrintable(w.openMessages().value(0) ? w.openMessages().at(0)->text() : QString()));
    QVERIFY(w.form->link().isOpen());

    w.device.setReply("ok");
    w.press("Command2");
    QTRY_VERIFY2(w.text("Text5") == "ok", "waited for an exchange on the same device");
}

// Emptying a list and pressing Enter is a choice too: it brings back the value the window started
// with, here 9600 and the fixture's device, and no message appears.
void TestOptions::emptiedListGoesBackToTheStart()
{
    PtyDevice second;
    QVERIFY2(second.isValid(), qPrintable(second.errorString()));
    qputenv("RECEPCION_COM2", second.path().toLocal8Bit());
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    auto *speed = w.form->findChild<QComboBox *>("Combo1");
    auto *port = w.form->findChild<QComboBox *>("Combo5");
    choose(speed, "1200");
    choose(port, "Com 2");
    // Without this check the test could pass with the port never having moved, and going back
    // would prove nothing.
    QCOMPARE(w.form->link().port().device, second.path());

    // An empty list shows no choice, so none may stay in force behind it.
    choose(speed, "");
    choose(port, "");
    QVERIFY(w.openMessages().isEmpty());
    QCOMPARE(w.form->link().port().device, w.device.path());
    // The first port ran at 1200 before the move, and the speed was emptied while Com 2 was open.
    // B9600 here shows that the starting speed is in force on the first port after the return. The
    // cast is there because QCOMPARE wants the same type on both sides.
    const termios line = w.device.lineSettings();
    QCOMPARE(cfgetospeed(&line), speed_t(B9600));
    QVERIFY2(freeForOthers(second.path()), "Com 2 was released");
}

void TestOptions::speedAndStopBitsReachTheLine()
{
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    choose(w.form->findChild<QComboBox *>("Combo1"), "1200");
    choose(w.form->findChild<QComboBox *>("Combo4"), "2 Bit");

    // Read from the device side rather than from the link's own record, so the choices are seen to
    // have reached the terminal settings. CSTOPB set means two stop bits, clear means one.
    const termios line = w.device.lineSettings();
    QCOMPARE(cfgetospeed(&line), speed_t(B1200));
    QVERIFY2(line.c_cflag & CSTOPB, "two stop bits");
    QVERIFY(w.openMessages().isEmpty());

    w.device.setReply("ok");
    w.press("Command2");
    QTRY_VERIFY2(w.text("Text5") == "ok", "waited for an exchange at the new speed");
}

void TestOptions::parityAndDataBitsAsThePortReportsThem()
{
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    // A Linux pseudo-terminal forces 8 data bits without parity on every change, and the port
    // reports that back as a refusal. What the device side shows then proves nothing, so the
    // check is what the link and the user are told: the choice is refused, the line keeps its
    // settings and still works.
    for (const auto &[name, value] : {std::pair{"Combo2", "Paridad Par"}, std::pair{"Combo3", "7 Datos"}}) {
        // Both passes use the same window, so the second refusal also shows that the first left
        // the panel usable.
        auto *list = w.form->findChild<QComboBox *>(name);
        choose(list, value);
        QTRY_VERIFY2(!w.openMessages().isEmpty(), "waited for the port's answer");
        const QString message = w.openMessages().at(0)->text();
        QVERIFY2(message.contains("no acepta"), qPrintable(message));
        // A refused choice puts back the text shown before it. Nothing had been chosen in this
        // list, so that text is empty.
        QVERIFY(list->currentText().isEmpty());
        // Left open, this message would satisfy the next pass's wait at once and be read as the
        // answer to the other list.
        w.openMessages().at(0)->close();
    }
    QCOMPARE(w.form->link().settings(), LineSettings());

    w.device.setReply("ok");
    w.press("Command2");
    QTRY_VERIFY2(w.text("Text5") == "ok", "waited for an exchange on the unchanged line");
}

// Most rows are refused for the text itself. The last one is a well-formed path, so it gets as far
// as the device and fails there.
void TestOptions::unusableChoiceLeavesTheLineWorking_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saying");

    QTest::newRow("speed in words") << "Combo1" << QStringLiteral("rápido") << "no es una velocidad";
    QTest::newRow("speed zero") << "Combo1" << "0" << "no es una velocidad";
    QTest::newRow("nine data bits") << "Combo3" << "9 Datos" << "no es un número de bits de datos";
    QTest::newRow("three stop bits") << "Combo4" << "3" << "no es un número de bits de parada";
    // "Par" is only a part of "Paridad Par"; a part of an entry does not count as the entry.
    QTest::newRow("parity unknown") << "Combo2" << "Par" << "no es una paridad";
    QTest::newRow("port by no name") << "Combo5" << "puerto" << "no nombra ningún puerto";
    // The process number in the path keeps it from meeting a device that happens to exist.
    QTest::newRow("port that cannot be opened") << "Combo5"
        << QStringLiteral("/dev/recepcion-no-such-device-%1").arg(QCoreApplication::applicationPid())
        << "no existe";
}

void TestOptions::unusableChoiceLeavesTheLineWorking()
{
    QFETCH(QString, list);
    QFETCH(QString, typed);
    QFETCH(QString, saying);
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    auto *combo = w.form->findChild<QComboBox *>(list);
    // Port and speed first get a valid choice, so the refusal has something to put back: with 4800
    // shown and "0" typed, the list must show 4800 again and the link must still run at it. The
    // other lists start empty, as a pseudo-terminal would refuse some of their entries anyway.
    choose(combo, list == "Combo5" ? "Com 1" : list == "Combo1" ? "4800" : "");
    const QString before = combo->currentText();
    const LineSettings settings = w.form->link().settings();

    choose(combo, typed);
    QTRY_VERIFY2(!w.openMessages().isEmpty(), "waited for the refusal");
    const QString message = w.openMessages().at(0)->text();
    QVERIFY2(message.contains(saying), qPrintable(message));
    QCOMPARE(combo->currentText(), before);
    QCOMPARE(w.form->link().settings(), settings);
    QCOMPARE(w.form->link().port().device, w.device.path());
    QVERIFY(w.form->link().isOpen());

    w.openMessages().at(0)->close();
    w.device.setReply("ok");
    w.press("Command2");
    QTRY_VERIFY2(w.text("Text5") == "ok", "waited for an exchange on the unchanged line");
}

void TestOptions::typedValueIsTakenAsTyped_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("completed");

    // Each typed text is the start of an entry that inline completion would put in its place.
    QTest::newRow("speed 4, not 4800") << "Combo1" << "4" << "4800";
    QTest::newRow("speed 30, not 300") << "Combo1" << "30" << "300";
    QTest::newRow("a part of a parity") << "Combo2" << "Paridad I" << "Paridad Impar";
    QTest::newRow("a part of a stop bits entry") << "Combo4" << "2 B" << "2 Bit";
}

// Real key strokes are needed here, not choose(): inline completion answers to typing, and only in
// a list that has the focus in an active window.
void TestOptions::typedValueIsTakenAsTyped()
{
    QFETCH(QString, list);
    QFETCH(QString, typed);
    QFETCH(QString, completed);
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    QVERIFY2(QTest::qWaitForWindowActive(w.form.get()), "waited for the window to be active");
    auto *combo = w.form->findChild<QComboBox *>(list);
    combo->setFocus();
    QTest::keyClicks(combo->lineEdit(), typed);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);

    // Judged as typed: taken (and shown) as it is, or refused with one message; never the
    // entry it begins.
    QVERIFY2(combo->currentText() != completed, qPrintable(combo->currentText()));
    const LineSettings line = w.form->link().settings();
    // toInt() gives 0 for "Paridad Impar" and "2 Bit", so this line has force only in the speed
    // rows. The three checks below cover parity, data bits and stop bits.
    QVERIFY2(line.baudRate != completed.toInt(), "the line runs at the typed speed or the old one");
    QCOMPARE(line.parity, QSerialPort::NoParity);
    QCOMPARE(line.dataBits, QSerialPort::Data8);
    QCOMPARE(line.stopBits, QSerialPort::OneStop);
    // Whether an odd speed such as 30 is taken depends on the port, so both outcomes are allowed
    // if they are complete: shown and in force without a message, or refused with one message and
    // the starting settings. In the parity and stop bits rows typed.toInt() is 0, so only a
    // refusal can pass.
    if (combo->currentText() == typed) {
        QVERIFY(w.openMessages().isEmpty());
        QCOMPARE(line.baudRate, typed.toInt());
    } else {
        QCOMPARE(w.openMessages().size(), 1);
        QCOMPARE(line, LineSettings());
    }
}

void TestOptions::halfTypedValueAtTheEnd_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("how");

    // A device's path in the Com list, or a bad speed, typed and never confirmed.
    for (const char *list : {"Combo5", "Combo1"}) {
        for (const char *how : {"Salir from the keyboard", "Salir clicked", "close box",
                                "end signal", "lost line", "another window, then Salir clicked"}) {
            // Two lists times six ways to end give twelve rows, named like "Combo5, close box".
            QTest::addRow("%s, %s", list, how) << list << how;
        }
    }
}

// A value that was never confirmed must be dropped however the program ends. The danger is that
// QLineEdit reports its editing as finished whenever it loses the focus, which several of these
// endings cause.
void TestOptions::halfTypedValueAtTheEnd()
{
    QFETCH(QString, list);
    QFETCH(QString, how);
    PtyDevice other;
    QVERIFY2(other.isValid(), qPrintable(other.errorString()));
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    // Connected before any ending is set off, so the signal can't be missed.
    QSignalSpy ended(&w.form->programEnd(), &ProgramEnd::programEnded);
    QVERIFY(ended.isValid());
    MessageCatcher messages;
    QVERIFY2(QTest::qWaitForWindowActive(w.form.get()), "waited for the window to be active");
    auto *combo = w.form->findChild<QComboBox *>(list);
    combo->setFocus();
    // No Return follows, so the text stays unconfirmed. "rapido" has no accent because keyClicks
    // types only ASCII.
    QTest::keyClicks(combo->lineEdit(), list == "Combo5" ? other.path() : QStringLiteral("rapido"));
    QVERIFY(combo->hasFocus());

    QPushButton *exit = w.button("Command1");
    if (how == "Salir from the keyboard") {
        // Moving the focus by hand does what the Tab key would: the list loses the focus first,
        // and Space then presses the button.
        exit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(exit, Qt::Key_Space);
    } else if (how == "Salir clicked") {
        // The press takes the focus from the list before the click ends the program.
        QTest::mouseClick(exit, Qt::LeftButton);
    } else if (how == "another window, then Salir clicked") {
        // On a desktop a click elsewhere takes the focus from the list with its window; the
        // click on Salir brings the window back, and the focus to the list, before the press.
        QWidget another;
        another.show();
        another.activateWindow();
        QVERIFY2(QTest::qWaitForWindowActive(&another), "waited for the other window to be active");
        // QLineEdit also reports its editing as finished when its window stops being the active
        // one, so a bad speed could bring up a message already at this point.
        QVERIFY2(w.openMessages().isEmpty() && messages.texts.isEmpty(),
                 qPrintable("a message as the window went to the background: " + messages.texts.join(" | ")));
        w.form->activateWindow();
        QVERIFY2(QTest::qWaitForWindowActive(w.form.get()), "waited for the window to be active again");
        // If the click came before the focus was back, it would take no focus from the list and
        // this row would test nothing new.
        QTRY_VERIFY2(combo->lineEdit()->hasFocus(), "waited for the focus back on the list");
        QTest::mouseClick(exit, Qt::LeftButton);
    } else if (how == "close box") {
        w.form->close();
    } else if (how == "end signal") {
        endFromOutside(*w.form);
    } else {
        w.device.hangUp();
    }
    QTRY_VERIFY2(ended.size() == 1, "waited for the end of the program");

    QVERIFY2(!w.form->link().isOpen(), "nothing was opened on the way out");
    // The closed link still names its last port and settings, so a late change would show here
    // even though nothing is open.
    QCOMPARE(w.form->link().port().device, w.device.path());
    QCOMPARE(w.form->link().settings(), LineSettings());
    QVERIFY2(freeForOthers(other.path()), "the typed device was never taken");
    // Only the lost line has something to tell the user, and that message is about the line, not
    // about the typed value.
    const int expectedMessages = how == "lost line" ? 1 : 0;
    QVERIFY2(messages.texts.size() == expectedMessages, qPrintable(messages.texts.join(" | ")));
    // Looks through the top-level widgets, hidden ones included, for a warning box by its object
    // name.
    for (QWidget *top : QApplication::topLevelWidgets())
        QVERIFY2(top->objectName() != "warning", "no warning about the dropped value");
}

// QTEST_MAIN supplies main() with a QApplication. The .moc file has to be included below because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestOptions)
#include "tst_options.moc"
