#pragma once

#include "link/portid.h"
#include "settings/settingcatalog.h"

#include <QCoreApplication>
#include <QString>

#include <optional>

class CurrentLine;

// Applies a choice of the port options to the open line. A choice that cannot be used leaves the
// line exactly as it was and comes back as the message for the user.
class PortOptions
{
    Q_DECLARE_TR_FUNCTIONS(PortOptions)

public:
    explicit PortOptions(CurrentLine &link);

    // An empty text stands for the setting the line starts with.
    std::optional<QString> apply(PortOption option, const QString &text);

    // A change that the line's far end refused after apply() returned: the line goes back to
    // this setting as it was before.
    void restore(PortOption option, const LineSettings &before);
    // Why a move to another port that answered later did not happen, in the window's words.
    QString switchFailed(const QString &why) const;

private:
    std::optional<QString> applyDefault(PortOption option);
    std::optional<QString> applyPort(const QString &text);
    std::optional<QString> switchTo(const PortId &port);
    std::optional<QString> applySetting(PortOption option, const QString &text);
    std::optional<QString> change(const LineSettings &settings, const QString &named);

    CurrentLine &m_link;
};
