#pragma once

#include "figure.h"

#include <QString>

// The results as a Markdown table, then the line that says which machine they come from.
QString markdownTable(const Figures &figures);
QString machineLine();
