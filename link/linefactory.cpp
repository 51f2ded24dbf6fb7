/*
 * Parses the port's device name anew in each function, so the kind of line follows from the name
 * alone. A name that parse() refuses counts as no network line.
 */
#include "link/linefactory.h"

#include "link/linename.h"
#include "link/networkline.h"
#include "link/seriallink.h"

namespace LineFactory {

std::unique_ptr<Line> make(const PortId &port, const LineSettings &settings, QObject *parent)
{
    std::unique_ptr<Line> line;
    const ParsedLineName parsed = LineName::parse(port.device);
    if (parsed.name && parsed.name->isNetwork()) {
        auto network = std::make_unique<NetworkLine>(parent);
        network->setName(*parsed.name);
        line = std::move(network);
    } else {
        auto serial = std::make_unique<SerialLink>(parent);
        serial->setPort(port);
        line = std::move(serial);
    }
    // A closed line only keeps the settings, to open with them.
    line->applySettings(settings);
    return line;
}

bool isNetwork(const PortId &port)
{
    const ParsedLineName parsed = LineName::parse(port.device);
    return parsed.name && parsed.name->isNetwork();
}

bool hasFixedSettings(const PortId &port)
{
    const ParsedLineName parsed = LineName::parse(port.device);
    return parsed.name && parsed.name->kind == LineName::Kind::Socket;
}

} // namespace LineFactory
