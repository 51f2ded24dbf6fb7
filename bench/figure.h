#pragma once

#include <QList>
#include <QLocale>
#include <QString>

// One row of the results table.
struct Figure
{
    enum class Met { Yes, No, NoGoal };

    QString name;
    QString value;
    QString goal;
    Met met = Met::NoGoal;

    static Met judge(bool met) { return met ? Met::Yes : Met::No; }
};

using Figures = QList<Figure>;

// A figure that could not be measured: the reason stands in the value column.
inline Figure failedFigure(const QString &name, const QString &why)
{
    return {name, QStringLiteral("not measured: ") + why, QStringLiteral("—"), Figure::Met::No};
}

// 10,000,000 rather than 10000000, whatever the machine's locale.
inline QString grouped(qint64 n)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(n);
}

inline QString grouped(double n, int decimals)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(n, 'f', decimals);
}
