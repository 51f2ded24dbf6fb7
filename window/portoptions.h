#pragma once

#include "link/portid.h"
#include "settings/settingcatalog.h"

#include <QCoreApplication>
#include <QString>

#include <optional>

class SerialLink;

// Applies a choice of the port options to the open line. A choice that cannot be used leaves the
// line exactly as it was and comes back as the message for the user.
class PortOptions
{
    Q_DECLARE_TR_FUNCTIONS(PortOptions)

public:
    explicit PortOptions(SerialLink &link);

    // An empty text stands for the setting the line starts with.
    std::optional<QString> apply(PortOption option, const QString &text);

private:
    std::optional<QString> applyDefault(PortOption option);
    std::optional<QString> applyPort(const QString &text);
    std::optional<QString> switchTo(const PortId &port);
    std::optional<QString> applySetting(PortOption option, const QString &text);

    SerialLink &m_link;
};
