#include "window/outsideend.h"

#include <QApplication>
#include <QMetaObject>
#include <QWidget>

void endFromOutside(QWidget &window)
{
    // A modal message may run its own event loop inside whoever showed it, and nothing else
    // ends that loop: the window's end would wait behind it. Closing a message is its Aceptar.
    while (QWidget *modal = QApplication::activeModalWidget()) {
        if (!modal->close())
            break;
    }
    // Later, so that whoever showed those messages goes on first, as after a real Aceptar; a
    // window that is gone by then, because its message ended the program, is not called.
    QMetaObject::invokeMethod(&window, &QWidget::close, Qt::QueuedConnection);
}
