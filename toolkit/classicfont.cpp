#include "toolkit/classicfont.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

// The wanted faces from the first one installed on. Qt tries a font's families in order and asks
// the system's font configuration about each one it does not have, for every size and weight the
// window asks for; starting at a face that is there spares those questions and picks the same face.
// When none is installed, the whole list goes to Qt, whose own substitutes then decide.
QStringList classicFamilies()
{
    static const QStringList families = [] {
        const QStringList wanted = {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                                    QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                                    QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica")};
        const QStringList installed = QFontDatabase::families();
        for (qsizetype i = 0; i < wanted.size(); ++i) {
            if (installed.contains(wanted.at(i), Qt::CaseInsensitive))
                return wanted.mid(i);
        }
        return wanted;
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
