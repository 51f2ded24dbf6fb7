#include "window/programicon.h"

#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace {

constexpr QSize kPictureSize{32, 32};

} // namespace

QIcon programIcon()
{
    // The drawings are kept as plain pixels, so that no image reader is needed for them: the
    // first one would look through every image format plugin installed, a cost at every start.
    QIcon icon;
    for (const int side : {16, 32, 64}) {
        const QResource pixels(QStringLiteral(":/recepcion-serial-%1.rgba").arg(side));
        if (pixels.size() != qint64(side) * side * 4)
            continue;
        const QImage drawing(pixels.data(), side, side, side * 4, QImage::Format_RGBA8888);
        icon.addPixmap(QPixmap::fromImage(drawing));
    }
    return icon;
}

ProgramPicture::ProgramPicture(const QIcon &icon, QWidget *parent)
    : QLabel(parent)
    , m_icon(icon)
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

void ProgramPicture::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    frame.backgroundColor = palette().color(backgroundRole());
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
}

void ProgramPicture::fitToScreen()
{
    const qreal ratio = devicePixelRatioF();
    if (!pixmap().isNull() && pixmap().devicePixelRatio() == ratio)
        return;
    setPixmap(m_icon.pixmap(kPictureSize, ratio));
}
