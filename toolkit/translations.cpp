#include "toolkit/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void installSpanishTranslations(QCoreApplication &app)
{
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *catalogue : {"qtbase", "qtserialport"}) {
        auto *translator = new QTranslator(&app);
        if (translator->load(spanish, QString::fromLatin1(catalogue), QStringLiteral("_"), folder))
            app.installTranslator(translator);
        else
            delete translator;
    }
}
