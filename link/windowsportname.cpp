#include "link/windowsportname.h"

#include <QRegularExpression>

namespace {

const QString kDevicePrefix = QStringLiteral("\\\\.\\");

QString withoutPrefix(const QString &name)
{
    const QString trimmed = name.trimmed();
    return trimmed.startsWith(kDevicePrefix) ? trimmed.mid(kDevicePrefix.size()) : trimmed;
}

// "COMn" with n from 1 on, in any case; false for anything else.
bool isComPort(const QString &name)
{
    static const QRegularExpression com(QStringLiteral("^com[1-9][0-9]*$"),
                                        QRegularExpression::CaseInsensitiveOption);
    return com.match(name).hasMatch();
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
