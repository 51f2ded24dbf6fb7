/*
 * Puts settings on a port and reports refusals from three sources: the driver's known limits, the
 * system's errors, and the line as read back. SerialLink asks driverRefusal() first and notTaken()
 * last, once the settings are in place.
 */
#include "link/portsettings.h"

#include "link/linereadback.h"
#include "settings/settingcatalog.h"

namespace PortSettings {

std::optional<QString> put(QSerialPort &port, const LineSettings &settings)
{
    std::optional<QString> refused;
    const auto check = [&port, &refused](bool taken) {
        // The words are copied at the first refusal, since a later setter may replace the port's
        // error string.
        if (!taken && !refused)
            refused = port.errorString();
    };
    check(port.setBaudRate(settings.baudRate));
    check(port.setDataBits(settings.dataBits));
    check(port.setParity(settings.parity));
    check(port.setStopBits(settings.stopBits));
    check(port.setFlowControl(settings.flowControl));
    if (port.isOpen()) {
        const std::optional<QString> owned = own(port, settings);
        if (!refused)
            refused = owned;
    }
    return refused;
}

std::optional<SettingRefusal> driverRefusal(QSerialPort &port, const LineSettings &asked)
{
    if (std::optional<QString> quirk = LineReadBack::driverRefuses(port, asked))
        return SettingRefusal{SettingRefusal::Kind::Driver, *quirk, {}};
    return std::nullopt;
}

std::optional<SettingRefusal> notTaken(QSerialPort &port, const LineSettings &asked)
{
    const LineReadBack::Reading line = LineReadBack::read(port);
    // A line that cannot be read is a System refusal, not NotKept: SerialLink shows the detail as
    // the settings the line is stuck at only for NotKept.
    if (!line.settings)
        return SettingRefusal{SettingRefusal::Kind::System, line.failure, {}};
    if (std::optional<QString> kept = SettingCatalog::kept(asked, *line.settings))
        return SettingRefusal{SettingRefusal::Kind::NotKept, *kept, {}};
    return std::nullopt;
}

} // namespace PortSettings
