/*
 * Asks the Windows driver for a port's current line state and passes the raw DCB fields to
 * SettingCatalog; the two companion functions ignore their arguments and give empty answers here.
 */
#include "link/linereadback.h"

#include <windows.h>

namespace LineReadBack {

// Windows lines have no termios.
SettingCatalog::Line fromTermios(quint32 cflag, quint32 iflag, quint32 speed)
{
    Q_UNUSED(cflag);
    Q_UNUSED(iflag);
    Q_UNUSED(speed);
    return {};
}

Reading read(QSerialPort &port)
{
    DCB state{};
    // GetCommState expects DCBlength to hold the structure's size before the call, so this
    // precedes it.
    state.DCBlength = sizeof(state);
    if (!::GetCommState(port.handle(), &state))
        return {std::nullopt, qt_error_string(int(::GetLastError()))};
    return {SettingCatalog::fromCommState({state.BaudRate, state.ByteSize, state.Parity,
                                           state.StopBits, bool(state.fOutxCtsFlow),
                                           quint8(state.fRtsControl), bool(state.fOutX),
                                           bool(state.fInX)}),
            {}};
}

std::optional<QString> driverRefuses(QSerialPort &port, const LineSettings &asked)
{
    Q_UNUSED(port);
    Q_UNUSED(asked);
    return std::nullopt;
}

} // namespace LineReadBack
