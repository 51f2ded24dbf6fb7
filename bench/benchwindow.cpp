#include "benchwindow.h"

#include "link/seriallink.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <chrono>

BenchWindow::BenchWindow() = default;

BenchWindow::~BenchWindow()
{
    m_form.reset();
    m_peer.stop();
}

bool BenchWindow::start()
{
    if (!m_peer.isValid()) {
        m_error = QStringLiteral("no pseudo-terminal: ") + m_peer.errorString();
        return false;
    }
    qputenv("RECEPCION_COM1", m_peer.path().toLocal8Bit());
    m_form = std::make_unique<MainWindow>();
    // A port that fails to open is reported in a modal box; answering it keeps the bench from
    // hanging there, and the failure is reported as this figure's result instead.
    QTimer answerer;
    answerer.setInterval(std::chrono::milliseconds(20));
    QObject::connect(&answerer, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->accept();
    });
    answerer.start();
    if (!m_form->load()) {
        m_error = QStringLiteral("the window could not open ") + m_peer.path()
            + QStringLiteral(" (its message is on standard error)");
        return false;
    }
    answerer.stop();
    m_form->showCentred();
    return true;
}

QPushButton *BenchWindow::button(const char *name) const
{
    return m_form->findChild<QPushButton *>(QLatin1String(name));
}

QLineEdit *BenchWindow::field(const char *name) const
{
    return m_form->findChild<QLineEdit *>(QLatin1String(name));
}
