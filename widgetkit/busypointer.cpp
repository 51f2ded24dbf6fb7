/*
 * Keeps at most one entry per object on Qt's stack of override cursors, and does nothing without a
 * GUI application.
 */
#include "widgetkit/busypointer.h"

#include <QCursor>
#include <QGuiApplication>

void BusyPointer::setShown(bool shown)
{
    if (shown == m_shown || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    m_shown = shown;
    if (shown)
        QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}
