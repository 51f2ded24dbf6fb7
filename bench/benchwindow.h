#pragma once

#include "ptypeer.h"
#include "window/mainwindow.h"

#include <QString>

#include <memory>

class QLineEdit;
class QPushButton;

// The program's own window, loaded with port 1 on a fresh pseudo-terminal whose device is a
// PtyPeer. The window goes first when this ends, so its port never sees the device vanish.
class BenchWindow
{
public:
    BenchWindow();
    ~BenchWindow();
    BenchWindow(const BenchWindow &) = delete;
    BenchWindow &operator=(const BenchWindow &) = delete;

    // False when the pseudo-terminal or the port could not be opened; errorString() says why.
    bool start();
    QString errorString() const { return m_error; }

    PtyPeer &peer() { return m_peer; }
    MainWindow &form() { return *m_form; }
    QPushButton *button(const char *name) const;
    QLineEdit *field(const char *name) const;

private:
    PtyPeer m_peer;
    std::unique_ptr<MainWindow> m_form;
    QString m_error;
};
