#pragma once

#include "link/currentline.h"
#include "link/seriallink.h"
#include "messagecatcher.h"
#include "ptydevice.h"
#include "widgetkit/programend.h"
#include "window/mainwindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <memory>

// A loaded window whose port 1 is a fresh pseudo-terminal played by the test.
struct WindowFixture
{
    PtyDevice device;
    QTimer watchdog;
    std::unique_ptr<MainWindow> form;

    // Port 1 is the fixture's own device unless another one is named.
    bool start(const QString &port = QString())
    {
        if (port.isEmpty() && !device.isValid())
            return false;
        qputenv("RECEPCION_COM1", (port.isEmpty() ? device.path() : port).toLocal8Bit());
        form = std::make_unique<MainWindow>();
        if (!form->load())
            return false;
        form->showCentred();
        // A modal box that nobody answers would hold the test inside its own event loop; should
        // that happen, ending the program after a minute lets the test's own checks fail.
        watchdog.setSingleShot(true);
        watchdog.setInterval(std::chrono::seconds(60));
        QObject::connect(&watchdog, &QTimer::timeout, form.get(), [this] {
            qWarning("the watchdog ended a wait that never finished");
            form->close();
        });
        watchdog.start();
        return true;
    }

    QLineEdit *field(const char *name) const { return form->findChild<QLineEdit *>(name); }
    QString text(const char *name) const { return field(name)->text(); }
    QPushButton *button(const char *name) const { return form->findChild<QPushButton *>(name); }

    // A click delivered by the event loop, as the user's own: the handler runs, and may wait,
    // inside whatever loop delivers it.
    void press(const char *name) const
    {
        QMetaObject::invokeMethod(button(name), &QPushButton::click, Qt::QueuedConnection);
    }

    // Message boxes of the window that are open right now.
    QList<QMessageBox *> openMessages() const
    {
        QList<QMessageBox *> open;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                open.append(box);
        }
        return open;
    }
};
