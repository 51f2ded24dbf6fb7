#include "window/programicon.h"

#include <QEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace {

constexpr QSize kPictureSize{32, 32};

} // namespace

QIcon programIcon()
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/recepcion-serial-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/recepcion-serial-32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/recepcion-serial-64.png"), QSize(64, 64));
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
