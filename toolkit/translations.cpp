#include "toolkit/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

bool install(QCoreApplication &app, const QString &catalogue, const QStringList &folders)
{
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    for (const QString &folder : folders) {
        auto *translator = new QTranslator(&app);
        if (translator->load(spanish, catalogue, QStringLiteral("_"), folder)) {
            app.installTranslator(translator);
            return true;
        }
        delete translator;
    }
    return false;
}

} // namespace

void installSpanishTranslations(QCoreApplication &app)
{
    // Qt's own folder on a system installation; beside the program where Qt's deployment tool
    // put them on Windows, merged into the one catalogue "qt".
    const QStringList folders = {
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
    };
    if (!install(app, QStringLiteral("qtbase"), folders))
        install(app, QStringLiteral("qt"), folders);
    install(app, QStringLiteral("qtserialport"), folders);
}
