#include "window/mainwindow.h"

#include "exchange/pendingreceives.h"
#include "link/linkmessages.h"
#include "link/currentline.h"
#include "link/portnames.h"
#include "link/portopening.h"
#include "widgetkit/captionfit.h"
#include "widgetkit/classicfont.h"
#include "widgetkit/errorreport.h"
#include "widgetkit/programend.h"
#include "widgetkit/twips.h"
#include "window/portoptionspanel.h"
#include "window/programicon.h"
#include "window/receivepanel.h"
#include "window/sendbox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

// Below this, captions would be too small to read; the layout is drawn for 8 points.
constexpr qreal kSmallestPointSize = 6.5;

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent)
    , m_link(new CurrentLine(this))
    , m_programEnd(new ProgramEnd(this))
    , m_pending(new PendingReceives(*m_link, this))
    , m_optionsLogic(*m_link)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(tr("Recepcion Serial       por        Brenvask"));
    setWindowIcon(programIcon());
    // Before any control exists, so that each is born with the window's font instead of being
    // laid out again for it.
    setFont(classicFont(8));
    // Every control sits at a fixed place; a larger window only shows more empty space.
    resize(Twips::size(6420, 3360));
    m_receive = new ReceivePanel(this);
    m_send = new SendBox(this);
    m_options = new PortOptionsPanel(this);
    buildOwnControls();
    chainFocus();
    fitCaptions(this, kSmallestPointSize);

    connect(m_send, &SendBox::sendRequested, this, &MainWindow::send);
    connect(m_send, &SendBox::unsendable, this,
            [this](const QString &message) { ErrorReport::warning(this, message); });
    connect(m_options, &PortOptionsPanel::chosen, this, &MainWindow::applyOption);
    connect(m_link, &Line::lineFailed, this, &MainWindow::lineFailed);
    // A line across the network that does not open ends the program as a lost line does.
    connect(m_link, &Line::openFailed, this, &MainWindow::lineFailed);
    connect(m_link, &Line::settingRefused, this, &MainWindow::refusedLater);
    connect(m_link, &CurrentLine::switchFailed, this, &MainWindow::switchFailed);
    connect(m_link, &Line::notice, this, [this](const QString &message) {
        if (m_leaving)
            ErrorReport::lastWarning(message);
        else
            ErrorReport::warning(this, message);
    });
    connect(m_pending, &PendingReceives::replied, this, &MainWindow::showReply);
    connect(m_pending, &PendingReceives::busyChanged, this,
            [this](bool busy) { m_busy.setShown(busy); });
}

MainWindow::~MainWindow() = default;

void MainWindow::buildOwnControls()
{
    m_exitButton = new QPushButton(tr("Salir"), this);
    m_exitButton->setObjectName(QStringLiteral("Command1"));
    m_exitButton->setGeometry(Twips::rect(2520, 600, 1335, 375));
    connect(m_exitButton, &QPushButton::clicked, this, [this] { endProgram(0); });

    m_receiveButton = new QPushButton(tr("Recibir"), this);
    m_receiveButton->setObjectName(QStringLiteral("Command2"));
    m_receiveButton->setGeometry(Twips::rect(2520, 120, 1335, 375));
    connect(m_receiveButton, &QPushButton::clicked, m_pending, &PendingReceives::press);

    auto *hint = new QLabel(tr("Precione Recibir para ver los datos del Buffer de recepcion Antes "
                               "Elija las opcionesdel puerto"),
                            this);
    hint->setObjectName(QStringLiteral("Label11"));
    hint->setGeometry(Twips::rect(2520, 1080, 1455, 1335));
    hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    hint->setWordWrap(true);

    auto *rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("Line1"));
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(Twips::toPixels(120), Twips::toPixels(2520) - 1,
                      Twips::toPixels(6120 - 120) + 1, 2);

    auto *picture = new ProgramPicture(windowIcon(), this);
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setGeometry(Twips::rect(960, 2640, 480, 480));
    picture->setFocusPolicy(Qt::StrongFocus);
    picture->setAccessibleName(tr("Icono del programa"));
    m_picture = picture;
}

void MainWindow::chainFocus()
{
    using Option = PortOptionsPanel::Option;
    const QList<QWidget *> chain = {
        m_exitButton,
        m_receiveButton,
        m_receive->decimalField(),
        m_receive->hexadecimalField(),
        m_receive->binaryField(),
        m_receive->octalField(),
        m_options->list(Option::StopBits),
        m_options->list(Option::DataBits),
        m_options->list(Option::Parity),
        m_options->list(Option::Speed),
        m_options->list(Option::Port),
        m_receive->asciiField(),
        m_send->button(),
        m_send->field(),
        m_picture,
    };
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

bool MainWindow::load(PortOpening *opening)
{
    const PortId port = opening ? opening->port() : PortNames::portNumber(1);
    const std::optional<QString> failure = m_link->openAtStart(port, opening);
    if (!failure)
        return true;
    ErrorReport::fatal(nullptr, *failure);
    m_programEnd->endProgram(1);
    return false;
}

void MainWindow::showCentred()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    m_exitButton->setFocus();
    show();
    activateWindow();
    m_exitButton->setFocus();
}

void MainWindow::showReply(const QByteArray &reply)
{
    m_receive->showReply(reply);
    if (const qint64 lost = m_link->takeLostCount())
        ErrorReport::warning(this, LinkMessages::bytesLost(lost, Line::kReceiveCapacity));
}

void MainWindow::send(const QByteArray &bytes)
{
    m_link->output(bytes);
}

void MainWindow::applyOption(PortOption option, const QString &text, bool leaving)
{
    // A list gives up what was typed into it when it loses the focus. Losing it to the end of
    // the program (the window going, a signal, the message of a lost line) or to "Salir", whose
    // press takes the focus before it ends the program, is no choice: applying it would open
    // and lock a device on the way out, and on a real board raising its DTR may reset it.
    if (m_leaving || (leaving && QApplication::focusWidget() == m_exitButton)) {
        m_options->revert(option);
        return;
    }
    const BeforeChoice before{m_options->accepted(option), m_link->settings()};
    if (const std::optional<QString> refused = m_optionsLogic.apply(option, text)) {
        m_options->revert(option);
        ErrorReport::warning(this, *refused);
        return;
    }
    m_beforeChoice[std::size_t(option)] = before;
    m_options->accept(option);
}

void MainWindow::refusedLater(const QString &message, PortOption option)
{
    if (m_leaving)
        return;
    const BeforeChoice &before = m_beforeChoice[std::size_t(option)];
    m_optionsLogic.restore(option, before.settings);
    if (option != PortOption::FlowControl)
        m_options->restore(option, before.shown);
    ErrorReport::warning(this, message);
}

void MainWindow::switchFailed(const QString &message)
{
    if (m_leaving)
        return;
    m_options->restore(PortOption::Port, m_beforeChoice[std::size_t(PortOption::Port)].shown);
    ErrorReport::warning(this, m_optionsLogic.switchFailed(message));
}

void MainWindow::lineFailed(const QString &message)
{
    if (m_programEnd->ending())
        return;
    m_leaving = true;
    ErrorReport::fatal(this, message);
    endProgram(1);
}

void MainWindow::endProgram(int status)
{
    m_leaving = true;
    m_pending->dropAll();
    m_link->close();
    m_programEnd->endProgram(status);
    hide();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!m_programEnd->ending())
        endProgram(0);
    event->accept();
}
