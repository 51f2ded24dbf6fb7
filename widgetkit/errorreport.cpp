/*
 * Reports a problem as a labelled line on standard error and then, except in lastWarning(), in a
 * message box. The line goes first, so it is written before a box waits for the user.
 */
#include "widgetkit/errorreport.h"

#include "toolkit/standardstreams.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {

QString title()
{
    return QCoreApplication::translate("ErrorReport", "Recepcion Serial");
}

void toStandardError(const QString &severity, const QString &message)
{
    // Checked: a copy that could not be written makes the end status say so (StandardStreams).
    const QString text = severity + QLatin1String(": ") + message + QLatin1Char('\n');
    StandardStreams::write(stderr, text.toLocal8Bit());
}

} // namespace

namespace ErrorReport {

void fatal(QWidget *parent, const QString &message)
{
    toStandardError(QCoreApplication::translate("ErrorReport", "Error"), message);
    QMessageBox box(QMessageBox::Critical, title(), message, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("fatalError"));
    // Runs its own event loop, so the caller goes on only once the box is closed.
    box.exec();
}

void warning(QWidget *parent, const QString &message)
{
    toStandardError(QCoreApplication::translate("ErrorReport", "Aviso"), message);
    auto *box = new QMessageBox(QMessageBox::Warning, title(), message, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("warning"));
    // open() returns at once, so the box lives on the heap, outlasts this call and deletes itself
    // when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void lastWarning(const QString &message)
{
    toStandardError(QCoreApplication::translate("ErrorReport", "Aviso"), message);
}

} // namespace ErrorReport
