// A file that Qt takes for the platform plugin "wayland" by its metadata, all that the program
// reads before Qt loads a platform: so that a test of the check for a display runs the same on a
// machine without Qt's Wayland plugin. It is never loaded as a platform.
#include <QObject>

class FixturePlatform : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3"
                      FILE "fixtureplatform.json")
};

#include "fixtureplatform.moc"
