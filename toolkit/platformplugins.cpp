#include "toolkit/platformplugins.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QStaticPlugin>

#include <algorithm>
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

bool PlatformPlugins::inQtFolder(const QString &name)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // A name is no path: one with any other character is left to the search.
    const auto plain = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
    };
    if (name.isEmpty() || !std::all_of(name.begin(), name.end(), plain))
        return false;
    const QString file = QLibraryInfo::path(QLibraryInfo::PluginsPath)
        + QLatin1String("/platforms/libq") + name + QLatin1String(".so");
    if (!QFileInfo::exists(file))
        return false;
    QStringList keys;
    addKeys(QPluginLoader(file).metaData(), keys);
    return keys.contains(name);
#else
    Q_UNUSED(name);
    return false;
#endif
}
