#pragma once

#include <QGroupBox>

// A frame (group box) whose four edges the screen shows at every display scale. At a fractional
// scale (125 %, 175 %) a widget's last row of pixels may lie half outside it: the style draws the
// frame's bottom edge there, and the screen, which shows only the widget's whole pixels, loses
// it. So at such a scale the frame is drawn one pixel shorter, inside the widget.
class WholeFrame : public QGroupBox
{
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent *event) override;
};
