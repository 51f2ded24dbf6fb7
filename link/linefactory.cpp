#include "link/linefactory.h"

#include "link/linename.h"
#include "link/networkline.h"
#include "link/seriallink.h"

namespace LineFactory {

std::unique_ptr<Line> make(const PortId &port, const LineSettings &settings, QObject *parent)
{
    const ParsedLineName parsed = LineName::parse(port.device);
    if (parsed.name && parsed.name->isNetwork()) {
        auto line = std::make_unique<NetworkLine>(parent);
        line->setName(*parsed.name);
        line->applySettings(settings);
        return line;
    }
    auto line = std::make_unique<SerialLink>(parent);
    line->setPort(port);
    // A closed link only keeps the settings, to open with them.
    line->applySettings(settings);
    return line;
}

bool hasFixedSettings(const PortId &port)
{
    const ParsedLineName parsed = LineName::parse(port.device);
    return parsed.name && parsed.name->kind == LineName::Kind::Socket;
}

} // namespace LineFactory
