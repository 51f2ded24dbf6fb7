/*
 * Builds the translated refusal of a port name, looked up in the "PortOptions" context.
 */
#include "link/settingproblems.h"

#include "link/linkmessages.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("PortOptions", text);
}

} // namespace

namespace SettingProblems {

QString notAPort(const QString &value)
{
    // Both places are filled in one arg() call, so a "%2" inside value stays as typed.
    return tr("«%1» no nombra ningún puerto. Escriba «Com» y un número desde 1 (por ejemplo "
              "«Com 2»), o el nombre de un dispositivo (por ejemplo %2).")
        .arg(value, LinkMessages::deviceExample());
}

} // namespace SettingProblems
