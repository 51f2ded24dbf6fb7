// The window itself: where every control stands, the focus, and how the program starts and ends.
// Nothing here needs a device: the window is shown without opening its line, and the start-up
// failure is that of a device that does not exist.
#include "messagecatcher.h"
#include "testbytes.h"
#include "widgetkit/captionfit.h"
#include "widgetkit/programend.h"
#include "widgetkit/twips.h"
#include "window/mainwindow.h"
#include "window/program.h"
#include "window/receivepanel.h"

#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <memory>
#include <utility>

namespace {

// A name that no device on the machine answers to, after this test program, so that tests
// running side by side never meet on its lock file, which Qt takes before it finds the device
// missing.
QByteArray missingDevice()
{
#ifdef Q_OS_WIN
    const QByteArray folder;
#else
    const QByteArray folder("/dev/");
#endif
    // Process 4321 on Linux gets "/dev/recepcion-no-such-device-4321".
    return folder + "recepcion-no-such-device-" + QByteArray::number(QCoreApplication::applicationPid());
}

// The window as the program builds it, shown as at start, its line left closed.
struct ShownWindow
{
    // Each test function, and each data row, builds its own window, so texts, choices and focus
    // never carry over from one to the next. The member is initialised before the constructor's
    // body runs, which is why showCentred() can already use it.
    std::unique_ptr<MainWindow> form = std::make_unique<MainWindow>();

    ShownWindow() { form->showCentred(); }

    // The search goes through all descendants, so a field inside a frame is found by its object
    // name alone. The result is null if that name belongs to a control of another type.
    QLineEdit *field(const char *name) const { return form->findChild<QLineEdit *>(name); }
    QPushButton *button(const char *name) const { return form->findChild<QPushButton *>(name); }

    // The widest texts the fields show, and the widest entry of each list, in view.
    void showWidestTexts() const
    {
        // 255, FF and 377 are the same byte, the largest, in three bases; the binary field gets
        // its full eight digits.
        const std::pair<const char *, const char *> widest[] = {
            {"Text1", "255"}, {"Text2", "FF"}, {"Text3", "00000000"}, {"Text4", "377"}, {"Text5", "AB"}};
        for (const auto &[name, text] : widest)
            field(name)->setText(QString::fromLatin1(text));
        for (QComboBox *list : form->findChildren<QComboBox *>()) {
            // On a list without entries this index would be -1, which means no choice.
            list->setCurrentIndex(list->count() - 1);
            // Setting a text leaves the cursor at its end, so a text wider than the list would
            // show its tail. Moving the cursor home brings the beginning back into view, and false
            // keeps it from selecting anything.
            list->lineEdit()->home(false); // as choosing it does
        }
    }
};

} // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot with a _data
// partner once for each row. RECEPCION_COM1, set in openFailureEndsBeforeAnyWindow(), stays set
// for the slots after it; those only show the window and do not call runProgram().
class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void controlsStandAtTheirPlaces_data();
    void controlsStandAtTheirPlaces();
    void captionsAndAccessibleNames_data();
    void captionsAndAccessibleNames();
    void captionsFitTheirBoxes();
    void edgesOnScreen();
    void listTextWholeInItsTooltip();
    void startsCentredWithFocusOnSalir();
    void spaceOnSalirEndsTheProgram();
    void tabWalksEveryField();
    void focusOnThePictureShows();
    void openFailureEndsBeforeAnyWindow();
    void asciiFieldDescribesItsBytes_data();
    void asciiFieldDescribesItsBytes();
    void asciiMenuCopiesTheBytesInHexadecimal();
};

void TestWindow::controlsStandAtTheirPlaces_data()
{
    // The column names and types must match the QFETCH calls of the test, which look them up by
    // name at run time.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");

    // Positions are compared with QWidget::geometry(), which counts from the parent widget and not
    // from the window. A twip is 1/1440 inch, so at 96 dots per inch 15 of them make a pixel: a
    // left of 2520 is then 168 pixels.
    const auto row = [](const char *name, int l, int t, int w, int h) {
        QTest::newRow(name) << QString::fromLatin1(name) << QRect(l, t, w, h);
    };
    row("Command1", 2520, 600, 1335, 375);
    row("Command2", 2520, 120, 1335, 375);
    row("Label11", 2520, 1080, 1455, 1335);
    row("Picture1", 960, 2640, 480, 480);
    row("Frame1", 120, 120, 2295, 2175);
    row("Label1", 120, 240, 615, 255);
    row("Text1", 1200, 240, 855, 285);
    row("Label2", 120, 600, 975, 255);
    row("Text2", 1200, 600, 855, 285);
    row("Label3", 120, 960, 615, 255);
    row("Text3", 1200, 960, 855, 285);
    row("Label4", 120, 1320, 615, 255);
    row("Text4", 1200, 1320, 855, 285);
    row("Label10", 120, 1680, 615, 255);
    row("Text5", 1200, 1680, 855, 285);
    row("Command3", 2280, 2640, 1455, 375);
    row("Text6", 4080, 2640, 495, 375);
    row("Frame2", 4080, 120, 2175, 2175);
    row("Label6", 120, 360, 855, 255);
    row("Combo5", 960, 240, 1095, 315);
    row("Label5", 120, 720, 855, 255);
    row("Combo1", 960, 600, 1095, 315);
    row("Label7", 120, 1080, 855, 255);
    row("Combo2", 960, 960, 1095, 315);
    row("Label8", 120, 1440, 855, 255);
    row("Combo3", 960, 1320, 1095, 315);
    row("Label9", 120, 1800, 855, 255);
    row("Combo4", 960, 1680, 1095, 315);
}

void TestWindow::controlsStandAtTheirPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    ShownWindow w;
    // size() leaves out the frame that the window system adds, so this is the area the controls
    // stand in.
    QCOMPARE(w.form->size(), Twips::size(6420, 3360));

    // Looking for a plain QWidget lets one table cover buttons, labels, frames, fields and lists.
    auto *control = w.form->findChild<QWidget *>(name);
    QVERIFY2(control, qPrintable(name));
    const QRect expected = Twips::rect(twips.x(), twips.y(), twips.width(), twips.height());
    QCOMPARE(control->geometry(), expected);

    // The layout is fixed: a larger window leaves every control where it was.
    w.form->resize(w.form->size() * 2);
    // The window system may carry out a resize later, so the test waits for it. Comparing earlier
    // could pass simply because nothing had been resized yet.
    QTRY_VERIFY2(w.form->size() == Twips::size(6420, 3360) * 2, "waited for the resize");
    QCOMPARE(control->geometry(), expected);
}

void TestWindow::captionsAndAccessibleNames_data()
{
    // The caption is compared for buttons, labels and frames only. Fields and lists are checked
    // for being empty instead, so their rows leave it blank. A blank accessibleName means that the
    // name is not checked.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("accessibleName");

    QTest::newRow("Salir") << "Command1" << "Salir" << "";
    QTest::newRow("Recibir") << "Command2" << "Recibir" << "";
    QTest::newRow("Enviar") << "Command3" << "Enviar" << "";
    // Captions are compared letter for letter, so a change to this text in the window has to be
    // made here as well.
    QTest::newRow("hint") << "Label11"
                          << "Precione Recibir para ver los datos del Buffer de recepcion Antes "
                             "Elija las opcionesdel puerto"
                          << "";
    QTest::newRow("receive panel") << "Frame1" << "Recepcion" << "";
    QTest::newRow("options panel") << "Frame2" << "Opciones de Puerto" << "";
    QTest::newRow("Decimal") << "Text1" << "" << "Decimal";
    QTest::newRow("Hexadecimal") << "Text2" << "" << "Hexadecimal";
    QTest::newRow("Binario") << "Text3" << "" << "Binario";
    QTest::newRow("Octal") << "Text4" << "" << "Octal";
    QTest::newRow("Ascii") << "Text5" << "" << "Ascii";
    QTest::newRow("send box") << "Text6" << "" << "Carácter a enviar";
    QTest::newRow("Com") << "Combo5" << "" << "Com";
    QTest::newRow("Velocidad") << "Combo1" << "" << "Velocidad";
    QTest::newRow("Paridad") << "Combo2" << "" << "Paridad";
    QTest::newRow("Datos") << "Combo3" << "" << "Datos";
    QTest::newRow("Parada") << "Combo4" << "" << "Parada";
}

void TestWindow::captionsAndAccessibleNames()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, accessibleName);
    ShownWindow w;
    // The runs of spaces belong to the title and are compared too.
    QCOMPARE(w.form->windowTitle(), "Recepcion Serial       por        Brenvask");

    auto *control = w.form->findChild<QWidget *>(name);
    QVERIFY2(control, qPrintable(name));
    // None of these five classes derives from another, so the order of the branches does not
    // matter. A control of a further type would pass through without a check of its text.
    if (auto *button = qobject_cast<QPushButton *>(control))
        QCOMPARE(button->text(), caption);
    else if (auto *label = qobject_cast<QLabel *>(control))
        QCOMPARE(label->text(), caption);
    else if (auto *frame = qobject_cast<QGroupBox *>(control))
        QCOMPARE(frame->title(), caption);
    else if (auto *field = qobject_cast<QLineEdit *>(control))
        QVERIFY2(field->text().isEmpty(), "every field starts empty");
    else if (auto *list = qobject_cast<QComboBox *>(control))
        QVERIFY2(list->currentIndex() == -1 && list->currentText().isEmpty(), "no entry is chosen");
    if (!accessibleName.isEmpty())
        QCOMPARE(control->accessibleName(), accessibleName);
}

void TestWindow::captionsFitTheirBoxes()
{
    ShownWindow w;
    // QFontInfo tells which font is really in use, while the QFont only tells which was asked for.
    // Whether a caption fits depends on the former.
    const QFontInfo font(w.form->font());
    // Logged so that a failure can be traced to the machine's font and scale: 96 logical dpi at a
    // pixel ratio of 2 is reported as 192.
    qInfo("window font: %s, %.1f pt, on %s at %.0f dpi", qPrintable(font.family()), font.pointSizeF(),
          qPrintable(QGuiApplication::platformName()), w.form->logicalDpiY() * w.form->devicePixelRatioF());
    QVERIFY2(QFontDatabase::isSmoothlyScalable(font.family()), "the window's face scales smoothly");
    // All texts found are joined into one message, so a single run names every one of them.
    const QStringList cut = cutTexts(w.form.get());
    QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("cut: ") + cut.join(QStringLiteral("; "))));
}

// Where each frame, field and list of the shown window lies on the screen, in the screen's own
// pixels, for tests/wine/test_wine_edges.sh, which checks their edges in the X server's image of
// the screen: Qt's grab() draws the widgets again off screen and does not show what the screen
// shows. The window stays until the picture is taken.
void TestWindow::edgesOnScreen()
{
    // The test and the script meet through two files: the test writes the first when the window is
    // ready, then waits for the second to appear.
    const QString places = qEnvironmentVariable("RECEPCION_EDGE_PLACES");
    const QString taken = qEnvironmentVariable("RECEPCION_EDGE_TAKEN");
    if (places.isEmpty() || taken.isEmpty())
        QSKIP("run by tests/wine/test_wine_edges.sh, which takes the screen's picture");
    ShownWindow w;
    w.showWidestTexts();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    // repaint() draws at once, where update() would only schedule it, so the widest texts are
    // drawn before the places are announced.
    w.form->repaint();
    QString lines;
    const qreal ratio = w.form->devicePixelRatioF();
    // A frame's top edge runs through its title: the title's height says how far down it may be.
    const auto place = [&](const char *kind, const QWidget *widget) {
        // QRectF's right and bottom are left plus width and top plus height, one more than QRect
        // would give: left 10 and width 20 end at 30. The scaling to screen pixels follows: at a
        // ratio of 1.5, left 100 becomes 150.
        const QRectF onScreen(QRectF(widget->mapToGlobal(QPoint()), widget->size()));
        const QRectF pixels(onScreen.topLeft() * ratio, onScreen.size() * ratio);
        // One line per widget: kind, name, left, top, right, bottom, title height, parted by
        // single spaces. A field of 57 by 19 pixels at 300, 200 gives "field Text1 300 200 357 219
        // 0". The height is 0 for anything but a frame.
        lines += QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                     .arg(QLatin1String(kind), widget->objectName())
                     .arg(pixels.left()).arg(pixels.top()).arg(pixels.right()).arg(pixels.bottom())
                     .arg(qobject_cast<const QGroupBox *>(widget)
                              ? widget->fontMetrics().height() * ratio : 0.0);
    };
    for (const QGroupBox *frame : w.form->findChildren<QGroupBox *>())
        place("frame", frame);
    // An editable list holds a line edit of its own. It is left out here because the list itself
    // is written below.
    for (const QLineEdit *field : w.form->findChildren<QLineEdit *>()) {
        if (!qobject_cast<QComboBox *>(field->parentWidget()))
            place("field", field);
    }
    for (const QComboBox *list : w.form->findChildren<QComboBox *>())
        place("list", list);
    // Written under another name and renamed when complete, so a reader waiting for the final name
    // never finds half a file.
    QFile file(places + QStringLiteral(".part"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(lines.toUtf8()) == lines.toUtf8().size());
    file.close();
    // QFile::rename() does not replace an existing file, so a places file left from an earlier run
    // makes this fail.
    QVERIFY(QFile::rename(places + QStringLiteral(".part"), places));
    // Returning would destroy the window, so the slot stays here for up to two minutes.
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(taken), "waited for the screen's picture", 120000);
}

void TestWindow::listTextWholeInItsTooltip()
{
    ShownWindow w;
    // The closed lists are narrower than their longest entries: the tooltip says it whole.
    for (QComboBox *list : w.form->findChildren<QComboBox *>()) {
        // The tooltip has to follow both ways of changing the text: choosing an entry, and typing
        // one, for which setEditText() stands below.
        list->setCurrentIndex(list->count() - 1);
        QCOMPARE(list->toolTip(), list->itemText(list->count() - 1));
        list->setEditText(QStringLiteral("115200"));
        QCOMPARE(list->toolTip(), QStringLiteral("115200"));
    }
}

void TestWindow::startsCentredWithFocusOnSalir()
{
    ShownWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    // No widget has the focus until the window system has made the window active, which may come
    // after it is exposed.
    QTRY_VERIFY2(QApplication::focusWidget() == w.button("Command1"), "waited for the focus on Salir");
    // The available geometry leaves out task bars and panels, so the centre meant is that of the
    // remaining area.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The window is placed before it has a frame; the frame's border may shift it by its width.
    const QPoint offset = w.form->geometry().center() - screen.center();
    // Both side borders together: a frame 436 wide around a window 428 wide gives 8, so up to 9
    // pixels off is accepted. The extra pixel allows for the rounding of whole-number centres.
    const int border = w.form->frameGeometry().width() - w.form->width();
    QVERIFY2(qAbs(offset.x()) <= border + 1 && qAbs(offset.y()) <= border + 1,
             qPrintable(QStringLiteral("%1 px off centre").arg(offset.manhattanLength())));
}

void TestWindow::spaceOnSalirEndsTheProgram()
{
    ShownWindow w;
    // The spy records only what is emitted after its creation, so it has to stand before the key
    // press.
    QSignalSpy ended(&w.form->programEnd(), &ProgramEnd::programEnded);
    QVERIFY(ended.isValid());
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QTRY_VERIFY2(QApplication::focusWidget() == w.button("Command1"), "waited for the focus on Salir");

    // keyClick() sends press and release; a button is clicked by Space on the release.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTRY_VERIFY2(ended.size() == 1, "waited for the program to end");
    QCOMPARE(ended.at(0).at(0).toInt(), 0);
}

void TestWindow::tabWalksEveryField()
{
    ShownWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QTRY_VERIFY2(QApplication::focusWidget() == w.button("Command1"), "waited for the focus on Salir");

    // The walk starts after Command1 and comes back to it, so it also proves that the order is a
    // closed circle. It is not the order of the places: the lists are walked from the bottom up,
    // and Text5, which stands below Text4, comes after them.
    const QStringList walk = {"Command2", "Text1", "Text2", "Text3", "Text4", "Combo4",
                              "Combo3", "Combo2", "Combo1", "Combo5", "Text5", "Command3",
                              "Text6", "Picture1", "Command1"};
    for (const QString &next : walk) {
        // Each key goes to the widget that has the focus now, so every step builds on the one
        // before, and the first wrong one ends the test.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        // An editable list takes the focus through its own line edit.
        if (focus && qobject_cast<QComboBox *>(focus->parentWidget()))
            focus = focus->parentWidget();
        QVERIFY2(focus && focus->objectName() == next,
                 qPrintable(QStringLiteral("expected %1, focus on %2")
                                .arg(next, focus ? focus->objectName() : QStringLiteral("nothing"))));
    }
}

void TestWindow::focusOnThePictureShows()
{
    ShownWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QTRY_VERIFY2(QApplication::focusWidget() == w.button("Command1"), "waited for the focus on Salir");
    auto *picture = w.form->findChild<QWidget *>("Picture1");
    // Taken while Salir has the focus, as the reference for both comparisons below.
    const QImage unfocused = picture->grab().toImage();

    // The picture is the field before Salir in the Tab order.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTRY_VERIFY2(picture->hasFocus(), "waited for the focus on the picture");
    QVERIFY2(picture->grab().toImage() != unfocused, "the focused picture looks as it did without the focus");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_VERIFY2(!picture->hasFocus(), "waited for the focus to leave the picture");
    // Every pixel must return to what it was, which also shows that the difference came from the
    // focus alone.
    QCOMPARE(picture->grab().toImage(), unfocused);
}

void TestWindow::openFailureEndsBeforeAnyWindow()
{
    // Kept in a variable because the loop below uses a pointer into its bytes.
    const QByteArray device = missingDevice();
    qputenv("RECEPCION_COM1", device);
    // Created before the program runs, so that it is in place when the message comes.
    MessageCatcher messages;

    QCOMPARE(runProgram(), 1);
    // Exactly one message; this also guards the at(0) calls that follow.
    QCOMPARE(messages.texts.size(), 1);
    for (const char *saying : {"Com 1", device.constData(), "no existe", "RECEPCION_COM1"})
        QVERIFY2(messages.texts.at(0).contains(QString::fromUtf8(saying)), qPrintable(messages.texts.at(0)));
    QVERIFY2(!messages.otherWindowShown, "no window is shown before the error");
    QVERIFY2(!messages.iconMissing, "the message has the program's icon");
}

void TestWindow::asciiFieldDescribesItsBytes_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("description");

    // Past 255 the values wrap around, so byte 256 is 00 again. The description shows the first 32
    // bytes, 00 to 1F, but counts all 300.
    QByteArray longReply;
    for (int i = 0; i < 300; ++i)
        longReply.append(char(i));
    QTest::newRow("worked example") << QByteArray("AB") << "2 bytes: 41 42";
    // Built from a count and a character, because a QByteArray made from a C string would end
    // before the NUL.
    QTest::newRow("one NUL byte") << QByteArray(1, '\0') << "1 byte: 00";
    // A hexadecimal escape takes in every hexadecimal digit after it, so a B directly behind \x81
    // would become part of it; here \r\n stands between them.
    QTest::newRow("control bytes that show as nothing")
        << QByteArray("A\x01\x7F\x81\r\nB") << "7 bytes: 41 01 7F 81 0D 0A 42";
    QTest::newRow("long reply, shortened with its count")
        << longReply
        << "300 bytes: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 "
           "19 1A 1B 1C 1D 1E 1F …";
}

void TestWindow::asciiFieldDescribesItsBytes()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, description);
    ShownWindow w;
    auto *panel = w.form->findChild<ReceivePanel *>();
    QVERIFY(panel);
    QLineEdit *ascii = w.field("Text5");

    panel->showReply(reply);
    QCOMPARE(ascii->toolTip(), description);
    QCOMPARE(ascii->accessibleDescription(), description);
    // One character for each byte, even for NUL and control bytes, so the seven-byte row gives
    // seven characters.
    QCOMPARE(ascii->text().size(), reply.size());
    // Typed text is described as the bytes it would be; emptied, the field describes nothing.
    ascii->setText(QStringLiteral("ñ"));
    // ñ is U+00F1, the single byte F1 in Latin-1; UTF-8 would make it two bytes, C3 B1. The
    // description therefore follows the field's present text and not the last reply.
    QCOMPARE(ascii->toolTip(), QStringLiteral("1 byte: F1"));
    ascii->clear();
    QVERIFY2(ascii->toolTip().isEmpty() && ascii->accessibleDescription().isEmpty(),
             qPrintable(ascii->toolTip()));
}

void TestWindow::asciiMenuCopiesTheBytesInHexadecimal()
{
    ShownWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    auto *panel = w.form->findChild<ReceivePanel *>();
    QVERIFY(panel);
    QLineEdit *ascii = w.field("Text5");
    panel->showReply(allBytes());
    // Emptied first, so that an earlier content cannot pass for the copied text.
    QGuiApplication::clipboard()->clear();

    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), ascii->mapToGlobal(QPoint(5, 5)));
    // sendEvent() returns only when the handler has finished, so the test relies on the menu being
    // shown without an event loop of its own.
    QApplication::sendEvent(ascii, &event);
    QTRY_VERIFY2(qobject_cast<QMenu *>(QApplication::activePopupWidget()),
                 "waited for the Ascii field's context menu");
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    const QList<QAction *> actions = menu->actions();
    // -1 means not found; the checks after the loop rely on it.
    qsizetype copy = -1;
    qsizetype copyHex = -1;
    for (qsizetype i = 0; i < actions.size(); ++i) {
        // Qt may add the shortcut behind a tab, as in "&Copy\tCtrl+C", so only the part before it
        // is compared. The expected word goes through Qt's own translation, so the test holds in
        // any language.
        if (actions[i]->text().section(QLatin1Char('\t'), 0, 0)
            == QCoreApplication::translate("QLineEdit", "&Copy"))
            copy = i;
        if (actions[i]->text() == QLatin1String("Copiar como hexadecimal"))
            copyHex = i;
    }
    QVERIFY2(copy >= 0, "Qt's own Copy entry is still there");
    QCOMPARE(copyHex, copy + 1);
    // The test has selected nothing in the field, so the entry must be available without a
    // selection.
    QVERIFY(actions[copyHex]->isEnabled());

    // Triggered before closing, since a menu that deletes itself on closing takes its actions with
    // it.
    actions[copyHex]->trigger();
    menu->close();
    // Unlike the tooltip, the copy is not shortened: every byte is there as two capital digits,
    // parted by spaces, such as "0A FF".
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(allBytes().toHex(' ').toUpper()));
}

// The class is declared in a .cpp file, so the code that moc generates for it has to be included
// after it.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"
