#pragma once

#include "settings/linesettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Which of the port's options a choice names: the port itself, or one of the line's settings.
// The window's panel has no flow control: its layout keeps no place for it.
enum class PortOption { Port, Speed, Parity, DataBits, StopBits, FlowControl };

// Every setting of the line in one place: its values, the words the port options panel shows and
// takes, the words the query's options take, its system form (termios on Linux, the DCB on
// Windows) and its form on a network line (RFC 2217), how a line read back from the system is
// compared with it, and how a message names it. The panel, the query's command line and its
// help, the link and the read-back all go through here.
namespace SettingCatalog {

// Where a value was typed: the panel takes its own entries ("Paridad Par"); the query's options
// take their short words ("par") as well.
enum class Words { Panel, Query };

// The entries of the panel's list for a setting (the port's list is the link's).
QStringList panelEntries(PortOption option);

// A value given for one setting, put onto the line it would change.
struct Choice
{
    // The line with the value in it; nothing when the value names no setting.
    std::optional<LineSettings> settings;
    // How a message names the setting chosen ("la velocidad de 1200 bit/s").
    QString named;
    // Why the value names no setting, in a sentence for the user.
    QString problem;
};
Choice choose(PortOption option, const QString &text, const LineSettings &onto,
              Words words = Words::Panel);

// The line with this setting back at what the line starts with.
LineSettings withStart(PortOption option, LineSettings onto);
// The line with this setting as another line has it.
LineSettings withSetting(PortOption option, const LineSettings &from, LineSettings onto);

// What the user types, with or without the unit: "1200", "7 Datos" or "7", "2 Bit" or "2",
// "Paridad Par".
std::optional<qint32> baudRate(const QString &text);
std::optional<QSerialPort::DataBits> dataBits(const QString &text);
std::optional<QSerialPort::Parity> parity(const QString &text, Words words = Words::Panel);
std::optional<QSerialPort::StopBits> stopBits(const QString &text);
std::optional<QSerialPort::FlowControl> flowControl(const QString &text);

// The query's word for a setting's choices, for its refusals: «ninguna», «par» o «impar».
QString queryChoices(PortOption option);
// The values the query's option for a setting takes, as its help lists them: "ninguna, par o
// impar", "de 5 a 8", "1 o 2"; nothing for the speed, which is any whole number.
QString queryValues(PortOption option);
// The query's word for the value a line has of a setting: "9600", "ninguna", "8".
QString queryWord(PortOption option, const LineSettings &line);

// How a message names one setting of a line: "la velocidad de 9600 bit/s", "7 bits de datos",
// "trabajar sin paridad" or "la paridad par", "1 bit de parada".
QString chosen(PortOption option, const LineSettings &line);
// The whole line, as a message names what was asked for: "la configuración de 9600 bit/s, 8 bits
// de datos, sin paridad y 1 bit de parada".
QString sentence(const LineSettings &line);

// The line as a system reads it back. A system may report a value that no setting has (a DCB's
// parity 9): that value is not known, held as nothing and never as a value outside its setting's
// enum, and it never reads as the value asked.
struct Line
{
    qint32 baudRate = 0;
    std::optional<QSerialPort::DataBits> dataBits;
    std::optional<QSerialPort::Parity> parity;
    std::optional<QSerialPort::StopBits> stopBits;
    // A system that cannot tell the flow control reads as without it.
    std::optional<QSerialPort::FlowControl> flowControl = QSerialPort::NoFlowControl;

    bool operator==(const Line &) const = default;
};

// A line's termios flags: within each mask, the bits its settings set in the control flags
// (c_cflag) and the input flags (c_iflag, XON/XOFF). The speed is the link's, which knows the
// kernel's own codes. Nothing outside Linux.
struct TermiosForm
{
    quint32 cflagMask = 0;
    quint32 cflag = 0;
    quint32 iflagMask = 0;
    quint32 iflag = 0;
};
TermiosForm termiosForm(const LineSettings &line);
// How a Linux line with this speed (in bit/s) reads in its control and input flags.
Line fromTermios(qint32 speed, quint32 cflag, quint32 iflag);

// A line's DCB fields as Windows numbers them (NOPARITY 0 ... SPACEPARITY 4; ONESTOPBIT 0,
// ONE5STOPBITS 1, TWOSTOPBITS 2), spelt out so that the reading is the same on every system.
struct CommStateForm
{
    quint32 baudRate = 0;
    quint8 byteSize = 0;
    quint8 parity = 0;
    quint8 stopBits = 0;
    // The flow control: fOutxCtsFlow with fRtsControl RTS_CONTROL_HANDSHAKE (2) for RTS/CTS,
    // fOutX with fInX for XON/XOFF.
    bool outxCtsFlow = false;
    quint8 rtsControl = 0;
    bool outX = false;
    bool inX = false;

    bool operator==(const CommStateForm &) const = default;
};
CommStateForm commStateForm(const LineSettings &line);
Line fromCommState(const CommStateForm &state);

// A setting on a network line that controls the device's serial line (RFC 2217): the
// COM-PORT-OPTION command that sets it (SET-BAUDRATE 1 ... SET-CONTROL 5), the line's value in
// that command, and the value in Qt's terms (bit/s, or the enum's value) that an answer stands
// for, nothing when it stands for none of the setting's values. A value without a code goes out
// as 0, which asks the server for its own.
quint8 rfc2217Command(PortOption option);
QByteArray rfc2217Value(PortOption option, const LineSettings &line);
std::optional<int> fromRfc2217(PortOption option, const QByteArray &value);

// How a line read back names one of its settings ("paridad par", "9600 bit/s"), also a value it
// does not know ("una paridad desconocida").
QString named(PortOption option, const Line &line);

// What the line kept where it differs from what was asked, in words for a sentence
// ("9600 bit/s y 1 bit de parada"); nothing when it took every value.
std::optional<QString> kept(const LineSettings &asked, const Line &taken);

} // namespace SettingCatalog
