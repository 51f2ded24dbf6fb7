#include "window/portoptions.h"

#include "link/linkmessages.h"
#include "link/portnames.h"
#include "link/currentline.h"
#include "link/settingproblems.h"
#include "settings/settingcatalog.h"

using Option = PortOption;

PortOptions::PortOptions(CurrentLine &link)
    : m_link(link)
{
}

std::optional<QString> PortOptions::apply(Option option, const QString &text)
{
    // Trimming serves this test only: "  " counts as empty, while other text is passed on as
    // typed.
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
    return change(SettingCatalog::withStart(option, m_link.settings()), tr("la configuración inicial"));
}

std::optional<QString> PortOptions::applyPort(const QString &text)
{
    const std::optional<PortId> port = PortNames::fromText(text);
    // Unreadable text returns before the link is touched, so the name in the message is still the
    // port in use.
    if (!port) {
        return SettingProblems::notAPort(text.trimmed()) + QLatin1Char('\n')
            + tr("El puerto sigue siendo %1.").arg(m_link.port().name);
    }
    return switchTo(*port);
}

std::optional<QString> PortOptions::switchTo(const PortId &port)
{
    if (std::optional<QString> why = m_link.switchPort(port))
        return switchFailed(*why);
    return std::nullopt;
}

QString PortOptions::switchFailed(const QString &why) const
{
    return why + QLatin1Char('\n') + tr("El puerto sigue siendo %1.").arg(m_link.port().name);
}

std::optional<QString> PortOptions::applySetting(Option option, const QString &text)
{
    const SettingCatalog::Choice choice = SettingCatalog::choose(option, text, m_link.settings());
    if (!choice.settings)
        return choice.problem + QLatin1Char('\n') + tr("El puerto sigue con la configuración anterior.");
    return change(*choice.settings, choice.named);
}

std::optional<QString> PortOptions::change(const LineSettings &settings, const QString &named)
{
    // A socket:// line's bytes pass as they are: its serial line is set by its server alone.
    if (m_link.hasFixedSettings()) {
        return LinkMessages::settingFixed(m_link.port(), named) + QLatin1Char('\n')
            + tr("El puerto sigue con la configuración anterior.");
    }
    if (const std::optional<SettingRefusal> cause = m_link.applySettings(settings))
        return LinkMessages::settingRefused(m_link.port(), named, *cause);
    return std::nullopt;
}

void PortOptions::restore(PortOption option, const LineSettings &before)
{
    m_link.applySettings(SettingCatalog::withSetting(option, before, m_link.settings()));
}
