#include "toolkit/platformplugins.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QStaticPlugin>

#include <memory>

namespace {

// What every platform plugin's interface name starts with, whatever its version.
constexpr QLatin1StringView kPlatformInterface("org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface");

void addKeys(const QJsonObject &metaData, QStringList &keys)
{
    if (!metaData.value(QLatin1String("IID")).toString().startsWith(kPlatformInterface))
        return;
    const QJsonArray named =
        metaData.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray();
    for (const QJsonValue &key : named)
        keys.append(key.toString().toLower());
}

} // namespace

QStringList PlatformPlugins::available(const QString &pluginPath)
{
    // Qt counts the program's own folder among its library paths only once an application
    // object knows the program: on Windows the plugins are there.
    static int argc = 1;
    static char name[] = "recepcion-serial";
    static char *argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> own;
    if (!QCoreApplication::instance())
        own = std::make_unique<QCoreApplication>(argc, argv);

    QStringList folders;
    if (!pluginPath.isEmpty())
        folders.append(pluginPath);
    QStringList libraryPaths = QCoreApplication::libraryPaths();
    // Qt adds the named folder to its library paths as well.
    if (!pluginPath.isEmpty())
        libraryPaths.append(pluginPath);
    for (const QString &path : libraryPaths)
        folders.append(path + QLatin1String("/platforms"));

    QStringList keys;
    for (const QString &folder : folders) {
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
        for (const QFileInfo &file : files)
            addKeys(QPluginLoader(file.absoluteFilePath()).metaData(), keys);
    }
    for (const QStaticPlugin &plugin : QPluginLoader::staticPlugins())
        addKeys(plugin.metaData(), keys);
    keys.sort();
    keys.removeDuplicates();
    return keys;
}
