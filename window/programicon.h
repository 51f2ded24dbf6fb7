#pragma once

#include <QIcon>
#include <QLabel>

// The program's icon, drawn at 16, 32 and 64 pixels. The 64-pixel drawing is what a screen at
// 200 % shows for the 32-pixel icon.
QIcon programIcon();

// The program's icon as a 32 x 32 picture in the window, taken from the drawing that fits the
// screen's pixel ratio: at 200 % the 64-pixel one, not the 32-pixel one blown up and blurred.
// It is given the icon the window already has, so that the drawings are not read a second time.
// It takes the focus in its turn of the Tab order, and then shows the style's focus frame.
class ProgramPicture : public QLabel
{
    Q_OBJECT

public:
    explicit ProgramPicture(const QIcon &icon, QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fitToScreen();

    QIcon m_icon;
};
