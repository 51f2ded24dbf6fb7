#pragma once

class QCoreApplication;

// Loads Qt's own Spanish texts (standard buttons such as "Aceptar", and the serial port's system
// messages) where the Qt installation ships them.
void installSpanishTranslations(QCoreApplication &app);
