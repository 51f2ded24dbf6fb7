#include "window/programicon.h"

#include <QEvent>
#include <QImageReader>
#include <QPixmap>

namespace {

constexpr QSize kPictureSize{32, 32};

// Read by Qt's own PNG reader alone. A reader left to guess loads every image format plugin
// first, to ask each whether it knows the file, and the JPEG one its library with it: a
// millisecond of the start and a few hundred KiB for files whose format is known.
QPixmap drawing(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace

QIcon programIcon()
{
    QIcon icon;
    icon.addPixmap(drawing(QStringLiteral(":/recepcion-serial-16.png")));
    icon.addPixmap(drawing(QStringLiteral(":/recepcion-serial-32.png")));
    icon.addPixmap(drawing(QStringLiteral(":/recepcion-serial-64.png")));
    return icon;
}

ProgramPicture::ProgramPicture(QWidget *parent)
    : QLabel(parent)
    , m_icon(programIcon())
{
    fitToScreen();
}

bool ProgramPicture::event(QEvent *event)
{
    // The window can move to a screen with another pixel ratio.
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ScreenChangeInternal:
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    case QEvent::DevicePixelRatioChange:
#endif
        fitToScreen();
        break;
    default:
        break;
    }
    return QLabel::event(event);
}

void ProgramPicture::fitToScreen()
{
    const qreal ratio = devicePixelRatioF();
    if (!pixmap().isNull() && pixmap().devicePixelRatio() == ratio)
        return;
    setPixmap(m_icon.pixmap(kPictureSize, ratio));
}
