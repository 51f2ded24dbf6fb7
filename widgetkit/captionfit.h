#pragma once

#include <QStringList>
#include <QtGlobal>

class QLineEdit;
class QString;
class QWidget;

// Tells the fitting below the widest text that a field shows, such as a byte's eight binary
// digits: a field starts empty, and what it will show must fit all the same.
void setWidestContent(QLineEdit *field, const QString &text);

// Every text inside the window that its box cuts, in the font it is drawn with: labels, frame
// titles, button texts, the entries of the lists, and the widest content of the fields. Each
// is described for a person ("Label1 'Decimal': 50 px in 41"); none cut gives an empty list.
QStringList cutTexts(const QWidget *window);

inline bool captionsFit(const QWidget *window)
{
    return cutTexts(window).isEmpty();
}

// Lowers the window's font half a point at a time, down to the given size at the least, until
// every text fits: a fixed layout drawn for one face must stay readable in a wider one. It stops
// at a size that draws no smaller than the one before (a face of fixed sizes, or the same pixel
// size). When a text is still cut then, says which on standard error.
void fitCaptions(QWidget *window, qreal smallestPointSize);
