#pragma once

class QWidget;

// An end asked from outside the window (a logout, `kill`, Ctrl+C): every open message is
// answered as its Aceptar would, then the window closes as through its close box. A message
// that ends the program by itself, such as the one about a lost line, so still gives the
// status it would have given.
void endFromOutside(QWidget &window);
