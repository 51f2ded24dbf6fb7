#pragma once

#include "settings/linesettings.h"
#include "widgetkit/busypointer.h"
#include "window/portoptions.h"

#include <QString>
#include <QWidget>

#include <array>

class ProgramEnd;
class PendingReceives;
class PortOpening;
class PortOptionsPanel;
class QPushButton;
class ReceivePanel;
class SendBox;
class CurrentLine;

// The program's one window. It owns the line to the device for its whole life, a local port or
// a line across the network: the line opens when the window loads and closes when the program
// ends.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Opens the line, with the port that an opening begun at the start has opened, if one is
    // given. When it cannot, the user is told why and the program is to end with status 1; the
    // window is never shown then. A line across the network connects while the window is up,
    // and one that does not open ends the program the same way.
    bool load(PortOpening *opening = nullptr);

    // First showing: centred on the screen, focus on "Salir".
    void showCentred();

    CurrentLine &link() const { return *m_link; }
    ProgramEnd &programEnd() const { return *m_programEnd; }
    PendingReceives &pendingReceives() const { return *m_pending; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showReply(const QByteArray &reply);
    void send(const QByteArray &bytes);
    void applyOption(PortOption option, const QString &text, bool leaving);
    void lineFailed(const QString &message);
    void refusedLater(const QString &message, PortOption option);
    void switchFailed(const QString &message);
    void endProgram(int status);
    void buildOwnControls();
    void chainFocus();

    CurrentLine *m_link;
    ProgramEnd *m_programEnd;
    PendingReceives *m_pending;
    BusyPointer m_busy;
    ReceivePanel *m_receive = nullptr;
    SendBox *m_send = nullptr;
    PortOptionsPanel *m_options = nullptr;
    PortOptions m_optionsLogic;
    // What each list showed, and the line's settings, before its last choice was taken: a
    // network line's server may refuse it later.
    struct BeforeChoice
    {
        QString shown;
        LineSettings settings;
    };
    std::array<BeforeChoice, 6> m_beforeChoice;
    QPushButton *m_exitButton = nullptr;
    QPushButton *m_receiveButton = nullptr;
    QWidget *m_picture = nullptr;
    // The program is on its way out, or a message that ends it is up: nothing half-typed in
    // the port options is applied any more.
    bool m_leaving = false;
};
