/*
 * Finds serial devices from sysfs files and names alone. fromSysfs() filters a class folder's
 * entries and sorts the paths that exist; locationOf() searches what the system's present() lists.
 */
#include "link/serialdevices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    // A missing file reads as empty, so an entry without a type file passes the "0" test below and
    // is kept.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// "ttyS10" after "ttyS9": the name's letters, then its number.
bool naturalLess(const QString &a, const QString &b)
{
    // The lazy first group leaves all the trailing digits to the second: "ttyS10" gives "ttyS" and
    // 10, which sorts after 9. Without digits the number is 0.
    static const QRegularExpression split(QStringLiteral("^(.*?)(\\d*)$"));
    const QRegularExpressionMatch ma = split.match(a);
    const QRegularExpressionMatch mb = split.match(b);
    if (ma.captured(1) != mb.captured(1))
        return ma.captured(1) < mb.captured(1);
    return ma.captured(2).toULongLong() < mb.captured(2).toULongLong();
}

} // namespace

namespace SerialDevices {

QStringList fromSysfs(const QString &ttyClass, const QString &devices)
{
    QStringList found;
    const QDir folder(ttyClass);
    const QStringList entries = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &entry : entries) {
        const QString here = folder.filePath(entry);
        if (!QFileInfo::exists(here + QStringLiteral("/device")))
            continue;
        const QByteArray type = contents(here + QStringLiteral("/type")).trimmed();
        if (type == "0")
            continue;
        // The folder's name stands unless uevent gives a DEVNAME, whose 8-character prefix is cut
        // off.
        QString name = entry;
        for (const QByteArray &line : contents(here + QStringLiteral("/uevent")).split('\n')) {
            if (line.startsWith("DEVNAME="))
                name = QString::fromLocal8Bit(line.mid(8));
        }
        const QString path = devices + QLatin1Char('/') + name;
        if (QFileInfo::exists(path))
            found.append(path);
    }
    std::sort(found.begin(), found.end(), naturalLess);
    return found;
}

std::optional<QString> locationOf(const QString &name)
{
    for (const QString &location : present()) {
        // Both "/dev/ttyUSB0" and "ttyUSB0" find /dev/ttyUSB0; the first match wins.
        if (location == name || QFileInfo(location).fileName() == name)
            return location;
    }
    return std::nullopt;
}

} // namespace SerialDevices
