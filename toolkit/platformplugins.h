#pragma once

#include <QStringList>

// The platforms that Qt's GUI could start on, by the keys that its platform plugins give, found
// where Qt itself looks for them: the folder that -platformpluginpath or
// QT_QPA_PLATFORM_PLUGIN_PATH names, then "platforms" in each of Qt's library paths (those of
// QT_PLUGIN_PATH, Qt's own plugin folder, the program's folder), and the plugins built into the
// program. A plugin's keys are read from its file, as Qt reads them, without loading it. Needs no
// application object: one is made for the search when there is none.
namespace PlatformPlugins {

// The keys in lower case, each once, sorted.
QStringList available(const QString &pluginPath);

// Whether the plugin that Qt's own plugin folder holds under the usual file name for the platform
// NAME (lower case), such as libqxcb.so for xcb, gives that key: a platform that is there, found
// by reading one file and with no application object. False says nothing; available() then
// looks everywhere.
bool inQtFolder(const QString &name);

} // namespace PlatformPlugins
