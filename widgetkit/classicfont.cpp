#include "widgetkit/classicfont.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

// The wanted faces from the first one installed on, leaving out any installed face that is not
// smoothly scalable. Windows (and Wine's fonts) have an "MS Sans Serif" that is a bitmap face of
// a few fixed sizes: Qt draws 8 points with its 10-point bitmap, and no smaller size draws
// smaller, so captions could never be made to fit. "Microsoft Sans Serif" is the TrueType face of
// the same design. Qt tries a font's families in order and asks the system's font configuration
// about each one it does not have, for every size and weight the window asks for; starting at a
// face that is there spares those questions and picks the same face. When none is installed, the
// list goes to Qt, whose own substitutes then decide.
QStringList classicFamilies()
{
    static const QStringList families = [] {
        const QStringList wanted = {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("MS Sans Serif"),
                                    QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                                    QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica")};
        const QStringList installed = QFontDatabase::families();
        const auto isInstalled = [&](const QString &family) {
            return installed.contains(family, Qt::CaseInsensitive);
        };
        QStringList usable;
        for (const QString &family : wanted) {
            if (!isInstalled(family) || QFontDatabase::isSmoothlyScalable(family))
                usable.append(family);
        }
        for (qsizetype i = 0; i < usable.size(); ++i) {
            if (isInstalled(usable.at(i)))
                return usable.mid(i);
        }
        return usable;
    }();
    return families;
}

} // namespace

QFont classicFont(int pointSize, bool bold)
{
    QFont font;
    font.setFamilies(classicFamilies());
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(pointSize);
    font.setBold(bold);
    return font;
}
