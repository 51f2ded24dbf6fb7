#include "widgetkit/wholeframe.h"

#include <QStyleOptionGroupBox>
#include <QStylePainter>

#include <cmath>

void WholeFrame::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const qreal ratio = devicePixelRatioF();
    if (ratio != std::floor(ratio))
        option.rect.setBottom(option.rect.bottom() - 1);
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}
