#pragma once

#include <QtGlobal>

class QWidget;

// Whether every caption inside the window (labels, frame titles, button texts) fits its box in
// the font it is drawn with.
bool captionsFit(const QWidget *window);

// Lowers the window's font half a point at a time, down to the given size at the least, until
// every caption fits: a fixed layout drawn for one face must stay readable in a wider one.
void fitCaptions(QWidget *window, qreal smallestPointSize);
