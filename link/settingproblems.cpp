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
    return tr("«%1» no nombra ningún puerto. Escriba «Com» y un número desde 1 (por ejemplo "
              "«Com 2»), o el nombre de un dispositivo (por ejemplo %2).")
        .arg(value, LinkMessages::deviceExample());
}

QString notASpeed(const QString &value)
{
    return tr("«%1» no es una velocidad. Escriba un número entero de bits por segundo, "
              "por ejemplo 9600 o 115200.")
        .arg(value);
}

QString notAParity(const QString &value, const QString &choices)
{
    return tr("«%1» no es una paridad. Elija %2.").arg(value, choices);
}

QString notDataBits(const QString &value)
{
    return tr("«%1» no es un número de bits de datos. Escriba de 5 a 8, por ejemplo "
              "«8 Datos».")
        .arg(value);
}

QString notStopBits(const QString &value)
{
    return tr("«%1» no es un número de bits de parada. Escriba 1 o 2, por ejemplo «1 Bit».")
        .arg(value);
}

} // namespace SettingProblems
