#pragma once

#include "link/comportcontrol.h"
#include "link/linename.h"
#include "link/settingrefusal.h"

#include <QString>

// The Spanish sentences about an rfc2217:// line's server, in the words the port's own messages
// use: what the server answered to a setting, and a server that does not control the line.
// They say no more than the server said: a server may answer with what it set, not with what
// the device kept.
namespace ComPortMessages {

// Why the server's answer refuses a setting, for LinkMessages::settingRefused() and
// openedWithOtherSettings() ("el servidor respondió 7 bits de datos").
SettingRefusal refusal(const ComPortControl::Result &result, ComPortControl::Time bound);
// What the server did with DTR on, for the notice LinkMessages::dtrRefused() gives.
QString dtrCause(const ComPortControl::Result &result, ComPortControl::Time bound);
// The server refused the COM-PORT-OPTION, or never agreed to it within the bound; a raw TCP
// port answers nothing, and socket:// is the name that reaches it.
QString noComPort(const LineName &name, bool declined, ComPortControl::Time bound);

} // namespace ComPortMessages
