#pragma once

#include "figure.h"

#include <QString>

// One query's whole run, `recepcion-serial --consultar` from exec to exit against the simulated
// device, beside the least a program can do for the same query.
Figures measureQuery(const QString &program, const QString &floor, const QString &simulator, int runs);
