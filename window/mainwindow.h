#pragma once

#include "toolkit/busypointer.h"
#include "window/portoptions.h"

#include <QWidget>

class ProgramEnd;
class PendingReceives;
class PortOpening;
class PortOptionsPanel;
class QPushButton;
class ReceivePanel;
class SendBox;
class SerialLink;

// The program's one window. It owns the serial line for its whole life: the line opens when the
// window loads and closes when the program ends.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Opens the line, with the port that an opening begun at the start has opened, if one is
    // given. When it cannot, the user is told why and the program is to end with status 1; the
    // window is never shown then.
    bool load(PortOpening *opening = nullptr);

    // First showing: centred on the screen, focus on "Salir".
    void showCentred();

    SerialLink &link() const { return *m_link; }
    ProgramEnd &programEnd() const { return *m_programEnd; }
    PendingReceives &pendingReceives() const { return *m_pending; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showReply(const QByteArray &reply);
    void send(const QByteArray &bytes);
    void applyOption(PortOption option, const QString &text, bool leaving);
    void lineFailed(const QString &message);
    void endProgram(int status);
    void buildOwnControls();
    void chainFocus();

    SerialLink *m_link;
    ProgramEnd *m_programEnd;
    PendingReceives *m_pending;
    BusyPointer m_busy;
    ReceivePanel *m_receive = nullptr;
    SendBox *m_send = nullptr;
    PortOptionsPanel *m_options = nullptr;
    PortOptions m_optionsLogic;
    QPushButton *m_exitButton = nullptr;
    QPushButton *m_receiveButton = nullptr;
    QWidget *m_picture = nullptr;
    // The program is on its way out, or a message that ends it is up: nothing half-typed in
    // the port options is applied any more.
    bool m_leaving = false;
};
