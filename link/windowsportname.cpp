#include "link/windowsportname.h"

namespace {

const QString kDevicePrefix = QStringLiteral("\\\\.\\");

// The name alone: no blanks around it, no description after it, no device prefix.
QString withoutPrefix(const QString &name)
{
    QString bare = name.trimmed();
    const qsizetype description = bare.indexOf(QLatin1String(" ("));
    if (description > 0 && bare.endsWith(u')'))
        bare.truncate(description);
    return bare.startsWith(kDevicePrefix) ? bare.mid(kDevicePrefix.size()) : bare;
}

// A device's name, as opposed to a path (C:\file, \\server\pipe) or nothing at all.
bool isDeviceName(const QString &bare)
{
    return !bare.isEmpty() && !bare.contains(u'\\') && !bare.contains(u'/') && !bare.contains(u':');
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
    if (!isDeviceName(bare))
        return name.trimmed();
    return kDevicePrefix + (isComPort(bare) ? bare.toUpper() : bare);
}

QString withDescription(const QString &name, const QString &description)
{
    const QString shownName = shown(name);
    const QString text = description.simplified();
    return text.isEmpty() ? shownName : QStringLiteral("%1 (%2)").arg(shownName, text);
}

bool samePort(const QString &a, const QString &b)
{
    return shown(a).compare(shown(b), Qt::CaseInsensitive) == 0;
}

} // namespace WindowsPortName
