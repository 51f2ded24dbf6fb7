/*
 * Hands the listing to SerialDevices, whose names pass through unchanged.
 */
#include "link/devicelister_p.h"

#include "link/serialdevices.h"

namespace DeviceListerPlatform {

QStringList systemPorts()
{
    return SerialDevices::present();
}

} // namespace DeviceListerPlatform
