#pragma once

#include <QString>

class QWidget;

// How the program tells a person that something failed: a message box in the window, and the same
// text on standard error for whoever started it from a terminal.
namespace ErrorReport {

// A fault that ends the program: a modal critical message; returns once it was read.
void fatal(QWidget *parent, const QString &message);

// A fault the program survives: a message over the window that does not hold up the caller.
void warning(QWidget *parent, const QString &message);

// A fault found as the program ends, when no window is left to show it: standard error only.
void lastWarning(const QString &message);

} // namespace ErrorReport
