#include "link/windowsportname.h"

namespace {

const QString kDevicePrefix = QStringLiteral("\\\\.\\");

QString withoutPrefix(const QString &name)
{
    const QString trimmed = name.trimmed();
    return trimmed.startsWith(kDevicePrefix) ? trimmed.mid(kDevicePrefix.size()) : trimmed;
}

// "COMn" with n from 1 on, in any case; false for anything else. Plain character tests: these
// rules also run in the short-lived thread that lists the ports, and with a regular expression
// matched there the Windows build hung at its end under Wine 8, its window gone.
bool isComPort(const QString &name)
{
    if (name.size() < 4 || !name.startsWith(QLatin1String("com"), Qt::CaseInsensitive) || name.at(3) == u'0')
        return false;
    for (qsizetype i = 3; i < name.size(); ++i) {
        if (name.at(i) < u'0' || name.at(i) > u'9')
            return false;
    }
    return true;
}

} // namespace

namespace WindowsPortName {

QString shown(const QString &name)
{
    const QString bare = withoutPrefix(name);
    return isComPort(bare) ? bare.toUpper() : bare;
}

QString opened(const QString &name)
{
    const QString bare = withoutPrefix(name);
    return isComPort(bare) ? kDevicePrefix + bare.toUpper() : name;
}

bool samePort(const QString &a, const QString &b)
{
    return shown(a).compare(shown(b), Qt::CaseInsensitive) == 0;
}

} // namespace WindowsPortName
