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

} // namespace PlatformPlugins
