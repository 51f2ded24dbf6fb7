/*
 * Formats measured figures as a Markdown table and describes the host in one line. Free text is
 * escaped on its way into a row, while the verdict comes from fixed strings that need no escaping.
 */
#include "report.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QtGlobal>

#include <sys/utsname.h>
#include <thread>

namespace {

// Taken by value because replace() edits in place: "a|b" becomes "a\|b", so the bar cannot open
// another column.
QString cell(QString text)
{
    return text.replace(QLatin1Char('|'), QLatin1String("\\|"));
}

QString metText(Figure::Met met)
{
    switch (met) {
    case Figure::Met::Yes:
        return QStringLiteral("yes");
    case Figure::Met::No:
        return QStringLiteral("**no**");
    case Figure::Met::NoGoal:
        break;
    }
    return QStringLiteral("—");
}

QString cpuModel()
{
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (!cpuinfo.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("unknown CPU");
    const QRegularExpression model(QStringLiteral("^model name\\s*:\\s*(.*)$"),
                                   QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = model.match(QString::fromLatin1(cpuinfo.readAll()));
    return match.hasMatch() ? match.captured(1).simplified() : QStringLiteral("unknown CPU");
}

} // namespace

QString markdownTable(const Figures &figures)
{
    QString table = QStringLiteral("| figure | value | goal | met |\n|---|---|---|---|\n");
    for (const Figure &f : figures) {
        // A single arg() call fills all four markers in one pass, so a "%2" inside a figure's name
        // stays plain text.
        table += QStringLiteral("| %1 | %2 | %3 | %4 |\n")
                     .arg(cell(f.name), cell(f.value), cell(f.goal), metText(f.met));
    }
    return table;
}

QString machineLine()
{
    // Zeroed first, so that both strings are empty if uname() fails.
    utsname system {};
    uname(&system);
    return QStringLiteral("Machine: %1, %2 cores, Qt %3 (%4 platform), %5 %6")
        .arg(cpuModel())
        .arg(std::thread::hardware_concurrency())
        .arg(QString::fromLatin1(qVersion()), QGuiApplication::platformName(),
             QString::fromLatin1(system.sysname), QString::fromLatin1(system.release));
}
