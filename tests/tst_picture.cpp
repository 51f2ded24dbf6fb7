// The program's icon in the window and on it, sharp at the screen's pixel ratio. Run as it is,
// at QT_SCALE_FACTOR=2 (the ctest entry tst_picture_200), and with two screens of different pixel
// ratios (tst_picture_two_screens).
#include "widgetkit/twips.h"
#include "windowfixture.h"

#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

// QImage's == also compares the format, so both sides of each comparison are converted to this
// one. A drawing missing from the resources gives a null image, which equals no real picture.
QImage drawing(int pixels)
{
    return QImage(QStringLiteral(":/recepcion-serial-%1.png").arg(pixels))
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

class TestPicture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pictureUsesTheDrawingForTheScreen();
    void pictureFollowsTheWindowToAnotherScreen();
    void windowIconHasEveryDrawing_data();
    void windowIconHasEveryDrawing();

private:
    // The primary screen's ratio, set once in initTestCase; after that it is 1 or 2, or the tests
    // are skipped.
    qreal m_ratio = 1;
};

// Runs before the tests; a skip here skips all of them.
void TestPicture::initTestCase()
{
    m_ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    qInfo("device pixel ratio %g", m_ratio);
    const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
    // Makes sure a run meant for 200 % really has ratio 2 and doesn't quietly repeat the 100 %
    // checks.
    if (!scale.isEmpty())
        QCOMPARE(m_ratio, scale.toDouble());
    if (m_ratio != 1 && m_ratio != 2)
        QSKIP("the drawings are for 100 % and 200 %: run with QT_SCALE_FACTOR=1 or 2");
}

void TestPicture::pictureUsesTheDrawingForTheScreen()
{
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    auto *picture = w.form->findChild<QLabel *>("Picture1");
    QVERIFY(picture);
    // At 1440 twips and 96 pixels to the inch, 480 twips are 32 pixels, the size of the drawing.
    QCOMPARE(picture->geometry(), Twips::rect(960, 2640, 480, 480));

    // 32 x 32 on the screen at any ratio; at 200 % from the 64-pixel drawing, pixel for pixel.
    const QPixmap shown = picture->pixmap();
    // Pixels divided by the pixmap's ratio: 64 / 2 and 32 / 1 both give 32.
    QCOMPARE(shown.deviceIndependentSize(), QSizeF(32, 32));
    const int pixels = m_ratio == 2 ? 64 : 32;
    QCOMPARE(shown.size(), QSize(pixels, pixels));
    QVERIFY2(shown.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied) == drawing(pixels),
             qPrintable(QStringLiteral("the picture is the %1-pixel drawing").arg(pixels)));
}

void TestPicture::pictureFollowsTheWindowToAnotherScreen()
{
    QScreen *other = nullptr;
    for (QScreen *screen : QGuiApplication::screens()) {
        // With several such screens the last one is used.
        if (screen->devicePixelRatio() != m_ratio)
            other = screen;
    }
    if (!other)
        QSKIP("needs a second screen of another pixel ratio: run the ctest entry tst_picture_two_screens");
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    auto *picture = w.form->findChild<QLabel *>("Picture1");
    QVERIFY(picture);

    // windowHandle() is null until the native window exists, hence the wait for exposure above.
    w.form->windowHandle()->setScreen(other);
    const int pixels = other->devicePixelRatio() == 2 ? 64 : 32;
    // The picture changes while events are handled, so each retry asks the label for its pixmap
    // anew; a copy taken earlier would stay the old one.
    QTRY_VERIFY2(picture->pixmap().size() == QSize(pixels, pixels),
                 qPrintable(QStringLiteral("waited for the %1-pixel drawing on the other screen").arg(pixels)));
    QCOMPARE(picture->pixmap().deviceIndependentSize(), QSizeF(32, 32));
    QVERIFY(picture->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied) == drawing(pixels));
}

void TestPicture::windowIconHasEveryDrawing_data()
{
    QTest::addColumn<int>("pixels");
    QTest::newRow("16") << 16;
    QTest::newRow("32") << 32;
    QTest::newRow("64") << 64;
}

void TestPicture::windowIconHasEveryDrawing()
{
    QFETCH(int, pixels);
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    // Ratio 1.0 makes the size count in real pixels whatever the screen. If a drawing were
    // missing, QIcon would offer another size, scaled down or smaller than asked, and the
    // comparison would fail.
    const QPixmap icon = w.form->windowIcon().pixmap(QSize(pixels, pixels), 1.0);
    QVERIFY2(icon.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied) == drawing(pixels),
             qPrintable(QStringLiteral("the window icon has the %1-pixel drawing").arg(pixels)));
}

QTEST_MAIN(TestPicture)
#include "tst_picture.moc"
