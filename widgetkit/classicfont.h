#pragma once

#include <QFont>

// The window's layout was drawn for the classic 8-point sans-serif face of desktop dialogs; its
// captions only fit their boxes in a face of that width. Where that face is missing, a
// metric-compatible one, and then the system's sans-serif, stands in at the same size and weight.
QFont classicFont(int pointSize, bool bold = false);
