/*
 * Compares folders by canonical path, so that a linked /var/lock and /run/lock count as one.
 */
#include "link/portlock.h"

#include <QFileInfo>

namespace PortLock {

QString sharedFolder()
{
    return QStringLiteral("/run/lock");
}

bool inSharedFolder(const QString &path)
{
    // Empty when the folder does not exist; the loop's check keeps two missing folders from
    // matching.
    const QString folder = QFileInfo(QFileInfo(path).path()).canonicalFilePath();
    for (const QString &shared : {sharedFolder(), QStringLiteral("/var/lock")}) {
        if (!folder.isEmpty() && folder == QFileInfo(shared).canonicalFilePath())
            return true;
    }
    return false;
}

} // namespace PortLock
