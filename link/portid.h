#pragma once

#include <QString>

// Which port the line uses: the name the user knows ("Com 1", or a device as typed) and the
// device behind it, in the one form the port opens it by (see PortNames::deviceOf), so that two
// names of one device compare equal.
struct PortId
{
    QString name;
    QString device;
    // n for the numbered port "Com n", 0 for a device named directly.
    int number = 0;

    // A numbered port whose RECEPCION_COMn variable is set but empty names no device.
    bool hasDevice() const { return !device.isEmpty(); }

    bool operator==(const PortId &) const = default;
};
