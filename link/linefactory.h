#pragma once

#include "link/line.h"
#include "link/portid.h"
#include "settings/linesettings.h"

#include <memory>

class QObject;

// The one place that knows the kinds of line: the port's name chooses the local serial port
// (SerialLink) or a line across the network (NetworkLine), closed, holding the settings it is to
// open with.
namespace LineFactory {

std::unique_ptr<Line> make(const PortId &port, const LineSettings &settings, QObject *parent = nullptr);

// Whether the port is a line across the network, rfc2217:// or socket://.
bool isNetwork(const PortId &port);

// Whether the port is a socket:// line, whose settings are its server's and cannot be set.
bool hasFixedSettings(const PortId &port);

} // namespace LineFactory
