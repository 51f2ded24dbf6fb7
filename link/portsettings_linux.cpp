/*
 * Writes the catalog's flags through the open port's descriptor, past Qt; each value goes with the
 * mask of the bits it covers.
 */
#include "link/portsettings.h"

#include "link/kerneltermios.h"
#include "settings/settingcatalog.h"

namespace PortSettings {

std::optional<QString> own(QSerialPort &port, const LineSettings &settings)
{
    const SettingCatalog::TermiosForm form = SettingCatalog::termiosForm(settings);
    // Zero means success.
    if (const int error = KernelTermios::putFlags(
            int(port.handle()), {form.cflagMask, form.cflag, form.iflagMask, form.iflag})) {
        return qt_error_string(error);
    }
    return std::nullopt;
}

} // namespace PortSettings
