#include "window/portoptions.h"

#include "link/linkmessages.h"
#include "link/portnames.h"
#include "link/seriallink.h"
#include "link/settingproblems.h"

using Option = PortOptionsPanel::Option;

PortOptions::PortOptions(SerialLink &link)
    : m_link(link)
{
}

std::optional<QString> PortOptions::apply(Option option, const QString &text)
{
    if (text.trimmed().isEmpty())
        return applyDefault(option);
    if (option == Option::Port)
        return applyPort(text);
    return applySetting(option, text);
}

std::optional<QString> PortOptions::applyDefault(Option option)
{
    // An emptied list goes back to the setting the line starts with, so that what the panel
    // shows never hides a choice still in force.
    if (option == Option::Port)
        return switchTo(PortNames::portNumber(1));
    const LinkSettings start;
    LinkSettings settings = m_link.settings();
    switch (option) {
    case Option::Speed:
        settings.baudRate = start.baudRate;
        break;
    case Option::Parity:
        settings.parity = start.parity;
        break;
    case Option::DataBits:
        settings.dataBits = start.dataBits;
        break;
    case Option::StopBits:
        settings.stopBits = start.stopBits;
        break;
    case Option::Port:
        break;
    }
    if (const std::optional<SettingRefusal> cause = m_link.applySettings(settings))
        return LinkMessages::settingRefused(m_link.port(), tr("la configuración inicial"), *cause);
    return std::nullopt;
}

std::optional<QString> PortOptions::applyPort(const QString &text)
{
    const std::optional<PortId> port = PortNames::fromText(text);
    if (!port) {
        return SettingProblems::notAPort(text.trimmed()) + QLatin1Char('\n')
            + tr("El puerto sigue siendo %1.").arg(m_link.port().name);
    }
    return switchTo(*port);
}

std::optional<QString> PortOptions::switchTo(const PortId &port)
{
    if (std::optional<QString> why = m_link.switchPort(port))
        return *why + QLatin1Char('\n') + tr("El puerto sigue siendo %1.").arg(m_link.port().name);
    return std::nullopt;
}

std::optional<QString> PortOptions::applySetting(Option option, const QString &text)
{
    LinkSettings settings = m_link.settings();
    QString setting;
    QString unusable;
    const QString value = text.trimmed();
    switch (option) {
    case Option::Speed:
        if (const auto v = LinkSettingsText::baudRate(value)) {
            settings.baudRate = *v;
            setting = LinkMessages::speedSetting(*v);
        } else {
            unusable = SettingProblems::notASpeed(value);
        }
        break;
    case Option::Parity:
        if (const auto v = LinkSettingsText::parity(value)) {
            settings.parity = *v;
            setting = LinkMessages::paritySetting(*v);
        } else {
            unusable = SettingProblems::notAParity(
                value, tr("«Sin Paridad», «Paridad Par» o «Paridad Impar»"));
        }
        break;
    case Option::DataBits:
        if (const auto v = LinkSettingsText::dataBits(value)) {
            settings.dataBits = *v;
            setting = LinkMessages::dataBitsSetting(*v);
        } else {
            unusable = SettingProblems::notDataBits(value);
        }
        break;
    case Option::StopBits:
        if (const auto v = LinkSettingsText::stopBits(value)) {
            settings.stopBits = *v;
            setting = LinkMessages::stopBitsSetting(*v);
        } else {
            unusable = SettingProblems::notStopBits(value);
        }
        break;
    case Option::Port:
        break;
    }
    if (!unusable.isEmpty())
        return unusable + QLatin1Char('\n') + tr("El puerto sigue con la configuración anterior.");
    if (const std::optional<SettingRefusal> cause = m_link.applySettings(settings))
        return LinkMessages::settingRefused(m_link.port(), setting, *cause);
    return std::nullopt;
}
