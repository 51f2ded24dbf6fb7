#include "link/linereadback.h"

#include "link/kerneltermios.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("LineReadBack", text);
}

struct SpeedCode
{
    tcflag_t code;
    quint32 speed;
};
// The speeds that termios names by a code of their own, which a line without termios2 can still
// be read back at.
constexpr SpeedCode kSpeedCodes[] = {
    {B0, 0},          {B50, 50},         {B75, 75},           {B110, 110},
    {B134, 134},      {B150, 150},       {B200, 200},         {B300, 300},
    {B600, 600},      {B1200, 1200},     {B1800, 1800},       {B2400, 2400},
    {B4800, 4800},    {B9600, 9600},     {B19200, 19200},     {B38400, 38400},
    {B57600, 57600},  {B115200, 115200}, {B230400, 230400},   {B460800, 460800},
    {B500000, 500000}, {B576000, 576000}, {B921600, 921600}, {B1000000, 1000000},
    {B1152000, 1152000}, {B1500000, 1500000}, {B2000000, 2000000}, {B2500000, 2500000},
    {B3000000, 3000000}, {B3500000, 3500000}, {B4000000, 4000000},
};

quint32 speedOfCode(tcflag_t code)
{
    for (const SpeedCode &pair : kSpeedCodes) {
        if (pair.code == code)
            return pair.speed;
    }
    return 0;
}

bool namedByTermios(qint32 speed)
{
    for (const SpeedCode &pair : kSpeedCodes) {
        if (qint64(pair.speed) == speed)
            return true;
    }
    return false;
}

// Whether the line reads back through termios alone: TCGETS2 is missing here, while tcgetattr
// reads the line.
bool readsThroughTermiosOnly(int descriptor)
{
    KernelTermios::Line line;
    termios old{};
    return KernelTermios::lacksTermios2(KernelTermios::read(descriptor, line))
        && ::tcgetattr(descriptor, &old) == 0;
}

// The driver behind a terminal, from sysfs: /sys/dev/char/MAJOR:MINOR/device/driver.
QString driverOf(int descriptor)
{
    struct stat file{};
    if (::fstat(descriptor, &file) != 0 || !S_ISCHR(file.st_mode))
        return {};
    const QString link = QStringLiteral("/sys/dev/char/%1:%2/device/driver")
                             .arg(major(file.st_rdev))
                             .arg(minor(file.st_rdev));
    return QFileInfo(QFileInfo(link).symLinkTarget()).fileName();
}

} // namespace

namespace LineReadBack {

SettingCatalog::Line fromTermios(quint32 cflag, quint32 iflag, quint32 speed)
{
    const tcflag_t code = cflag & KernelTermios::speedMask();
    return SettingCatalog::fromTermios(
        qint32(code == KernelTermios::otherSpeedCode() ? speed : speedOfCode(code)), cflag, iflag);
}

Reading read(QSerialPort &port)
{
    const int descriptor = int(port.handle());
    KernelTermios::Line line;
    const int error = KernelTermios::read(descriptor, line);
    if (error == 0)
        return {fromTermios(line.cflag, line.iflag, line.outputSpeed), {}};
    // Without termios2 (an old kernel, a container's emulated terminal, qemu-user) the C
    // library's termios still reads the line, at the speeds it names.
    termios old{};
    if (!KernelTermios::lacksTermios2(error) || ::tcgetattr(descriptor, &old) != 0)
        return {std::nullopt, qt_error_string(error)};
    if ((old.c_cflag & KernelTermios::speedMask()) == KernelTermios::otherSpeedCode())
        return {std::nullopt, tr("el puerto funciona a una velocidad fuera de las estándar, que "
                                 "este sistema no sabe leer de vuelta")};
    return {fromTermios(old.c_cflag, old.c_iflag, 0), {}};
}

std::optional<QString> driverRefuses(QSerialPort &port, const LineSettings &asked)
{
    const int descriptor = int(port.handle());
    if (std::optional<QString> quirk = quirkOf(driverOf(descriptor), asked))
        return quirk;
    // A speed that termios has no code for could be set, but never read back here: refused
    // before the line is touched, as one that cannot be checked.
    if (!namedByTermios(asked.baudRate) && readsThroughTermiosOnly(descriptor)) {
        return tr("este sistema no sabe leer de vuelta del puerto una velocidad fuera de las "
                  "estándar (le falta TCGETS2), así que no se podría comprobar que el puerto la "
                  "tome");
    }
    return std::nullopt;
}

} // namespace LineReadBack
