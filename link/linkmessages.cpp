/*
 * Composes translated texts about a port from the facts its callers pass in, keeping no state
 * between calls. A typical text names the port through portLabel, gives the cause, and puts the
 * advice on a line of its own. Helpers in the unnamed namespace prepare the parts: shown escapes
 * names chosen by others, refusalReason phrases a refused setting, and systemWords makes the
 * system's reply fit inside a sentence. Wording that depends on the system comes from
 * LinkMessagesPlatform. openFailed and ownerGroup also look at the device itself, so their result
 * can change from one call to the next.
 */
#include "link/linkmessages.h"

#include "link/devicecheck.h"
#include "link/linkmessages_p.h"
#include "link/portnames.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// Free functions have no class to take a translation context from, so this fixes it to
// "LinkMessages"; translations are looked up under that exact name.
QString tr(const char *text)
{
    return QCoreApplication::translate("LinkMessages", text);
}

// A device typed directly has the same name and device and is written once; a numbered port shows
// both, as in "Com 1 (/dev/ttyUSB0)".
QString portLabel(const PortId &port)
{
    if (port.name == port.device)
        return port.device;
    // Both strings go into one arg() call, which fills the markers in a single pass, so a "%2"
    // inside a port name is left as it is.
    return tr("%1 (%2)").arg(port.name, port.device);
}

// A name that another user chose (a program's, a file's), with every character that is not
// shown as itself written as its code, so that no control sequence reaches the terminal; a
// backslash is doubled, so that the codes cannot be told from the name.
QString shown(const QString &name)
{
    QString text;
    for (const char32_t c : name.toUcs4()) {
        if (c == U'\\')
            text += QLatin1String("\\\\");
        else if (c == U' ' || QChar::isPrint(c))
            text += QString::fromUcs4(&c, 1);
        else
            text += (c < 0x100 ? QLatin1String("\\x") : QLatin1String("\\u"))
                + QString::number(uint(c), 16).rightJustified(c < 0x100 ? 2 : 4, QLatin1Char('0'))
                      .toUpper();
    }
    return text;
}

using LinkMessagesPlatform::heldByAnotherProgram;
using LinkMessagesPlatform::exampleDevice;

// A numbered port stands for whatever its variable names; a typed device is just itself.
bool numbered(const PortId &port)
{
    return port.number > 0;
}

// Meaningful only for a numbered port: openFailed and notASerialPort test numbered() before
// calling it, and noDevice is meant for such ports alone.
QString variableOf(const PortId &port)
{
    return PortNames::variableName(port.number);
}

// kind is a phrase that must read well after "es" in the second sentence. The system's own words
// come last, as a detail, because they may describe the problem misleadingly.
QString notASerialPort(const PortId &port, const QString &kind, const QString &cause)
{
    // The remedy depends on how the device was chosen: a numbered port is corrected in its
    // environment variable, a typed device by typing another.
    const QString advice = numbered(port)
        ? tr("Indique un dispositivo serie en la variable de entorno %1, por ejemplo %2.")
              .arg(variableOf(port), exampleDevice())
        : tr("Elija un dispositivo serie, por ejemplo %1 o «Com 1».").arg(exampleDevice());
    return tr("No se pudo abrir el puerto %1.").arg(portLabel(port)) + QLatin1Char('\n')
        + tr("%1 no es un puerto serie: es %2.").arg(port.device, kind) + QLatin1Char('\n') + advice
        + QLatin1Char('\n') + tr("(Detalle del sistema: %1.)").arg(LinkMessages::systemWords(cause));
}

// The group name is empty when the system can't give one, for instance for a file that has gone;
// "dialout" then stands in so that the advice still names a group.
QString ownerGroup(const PortId &port)
{
    const QString group = QFileInfo(port.device).group();
    return group.isEmpty() ? QStringLiteral("dialout") : group;
}

// The result is a tail to be put straight after a setting or a noun: it brings its own leading
// space or colon and leaves the closing full stop to the caller.
QString refusalReason(const SettingRefusal &refusal)
{
    switch (refusal.kind) {
    // Leaves the switch for the shared return at the end. Without a default label, compilers can
    // warn when a new kind is not handled here.
    case SettingRefusal::Kind::System:
        break;
    case SettingRefusal::Kind::NotKept:
        // What the line kept is a list of phrases ("9600 bit/s", "sin paridad") that no one
        // preposition fits, so it follows a colon.
        return tr(" (el sistema dio el cambio por hecho, pero el puerto quedó así: %1)")
            .arg(refusal.detail);
    case SettingRefusal::Kind::Driver:
        return tr(": %1").arg(refusal.detail);
    }
    return tr(" (el sistema respondió: %1)").arg(LinkMessages::systemWords(refusal.detail));
}

} // namespace

namespace LinkMessages {

// Trimming comes first, since a line break after the full stop would otherwise hide it: "Access is
// denied.\r\n" becomes "Access is denied". All trailing stops go, so an ellipsis is dropped too,
// and empty input stays empty. Callers add their own punctuation.
QString systemWords(const QString &cause)
{
    QString text = cause.trimmed();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString deviceExample()
{
    return exampleDevice();
}

QString openFailed(const PortId &port, QSerialPort::SerialPortError error, const QString &cause)
{
    // What the system says about a file that is no terminal varies ("Inappropriate ioctl for
    // device", "Is a directory", "Permission denied" for a read-only file), so the file decides.
    // A device is looked into only when the port got as far as opening it.
    if (error != QSerialPort::DeviceNotFoundError) {
        const bool probe = error != QSerialPort::PermissionError;
        // A kind found here outranks the reported error, even a permission error, because advice
        // about groups or cables would not help with a file that is no serial port.
        if (const std::optional<QString> kind = DeviceCheck::notASerialPort(port.device, probe))
            return notASerialPort(port, *kind, cause);
    }
    const QString what = tr("No se pudo abrir el puerto %1.").arg(portLabel(port));
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        if (numbered(port)) {
            return what + QLatin1Char('\n')
                + tr("El dispositivo no existe. Compruebe que el adaptador serie esté conectado, "
                     "o indique el dispositivo correcto en la variable de entorno %1 "
                     "(por ejemplo %2).")
                      .arg(variableOf(port), exampleDevice());
        }
        return what + QLatin1Char('\n')
            + tr("El dispositivo no existe. Compruebe su nombre y que el adaptador serie esté "
                 "conectado.");
    case QSerialPort::PermissionError:
        // On Windows the platform function answers true for every port, so the group advice below
        // can only appear on Unix.
        if (heldByAnotherProgram(port)) {
            return what + QLatin1Char('\n')
                + tr("Otro programa está usando el puerto. Cierre ese programa y vuelva a "
                     "intentarlo.");
        }
        return what + QLatin1Char('\n')
            + tr("No tiene permiso para usar el dispositivo. Añada su usuario al grupo %1, "
                 "propietario del dispositivo (dialout en Debian y Ubuntu), y vuelva a iniciar "
                 "la sesión.")
                  .arg(ownerGroup(port));
    // For the remaining errors there is no specific remedy, so the system's reply is quoted as the
    // only clue.
    default:
        return what + QLatin1Char('\n')
            + tr("El sistema respondió: %1. Compruebe el dispositivo y vuelva a intentarlo.")
                  .arg(LinkMessages::systemWords(cause));
    }
}

QString noDevice(const PortId &port)
{
    // Uses port.name and not portLabel(): the device is empty here, and the label would read "Com
    // 1 ()".
    return tr("No se pudo abrir el puerto %1: la variable de entorno %2 está definida pero "
              "vacía, así que no nombra ningún dispositivo.")
               .arg(port.name, variableOf(port))
        + QLatin1Char('\n')
        + tr("Escriba en ella el dispositivo serie que quiere usar (por ejemplo %1), o quítela "
             "para usar el dispositivo de siempre del puerto.")
              .arg(exampleDevice());
}

QString dtrRefused(const PortId &port, const QString &cause)
{
    // This is a warning about a port that stays open, so the text must not suggest that opening
    // failed. NetworkLine::answered sends it as a notice, with name and device equal, so the label
    // appears once.
    return tr("El puerto %1 se abrió, pero el adaptador no activó la señal DTR (el sistema "
              "respondió: %2).")
               .arg(portLabel(port), LinkMessages::systemWords(cause))
        + QLatin1Char('\n')
        + tr("Los dispositivos que esperan DTR no responderán. Compruebe el adaptador y su "
             "controlador; el puerto sigue abierto.");
}

QString unsentAtClose(const PortId &port, qint64 count)
{
    // Spanish changes the verb and noun as well as the number, so one byte has its own sentence;
    // any other count, zero included, takes the plural.
    if (count == 1) {
        return tr("Un byte escrito no salió por el puerto %1 antes de cerrarlo: la línea no lo "
                  "aceptó a tiempo (quizá el dispositivo detuvo el envío).")
            .arg(portLabel(port));
    }
    return tr("%1 bytes escritos no salieron por el puerto %2 antes de cerrarlo: la línea no los "
              "aceptó a tiempo (quizá el dispositivo detuvo el envío).")
        .arg(count)
        .arg(portLabel(port));
}

QString lineLost(const PortId &port, LineLoss::Kind loss, const QString &cause)
{
    // Ends in a colon and a space, so each continuation below starts in lower case and completes
    // the same sentence.
    const QString what = tr("Se perdió la comunicación con el puerto %1: ").arg(portLabel(port));
    switch (loss) {
    case LineLoss::Kind::Gone:
        return what
            + tr("el dispositivo ya no existe en el sistema; quizá se desconectó el adaptador.\n"
                 "Conéctelo de nuevo y vuelva a iniciar el programa.");
    case LineLoss::Kind::HungUp:
        return what
            + tr("el dispositivo cerró la línea o se desconectó (por ejemplo, se desenchufó el "
                 "adaptador USB o se apagó el dispositivo).\n"
                 "Compruebe la conexión y vuelva a iniciar el programa.");
    case LineLoss::Kind::Failed:
        break;
    }
    return what
        + tr("no se pudo leer del dispositivo (el sistema respondió: %1).\n"
             "Compruebe la conexión y el cable, y vuelva a iniciar el programa.")
              .arg(LinkMessages::systemWords(cause));
}

QString writeFailed(const PortId &port, const QString &cause)
{
    return tr("No se pudieron enviar los datos por el puerto %1 (el sistema respondió: %2).\n"
              "Compruebe la conexión y vuelva a iniciar el programa.")
        .arg(portLabel(port), LinkMessages::systemWords(cause));
}

QString portHeld(const PortId &port, const PortLock::Holder &holder)
{
    const QString what =
        tr("No se pudo abrir el puerto %1.").arg(portLabel(port)) + QLatin1Char('\n');
    // Brings its own leading space, so an unknown program name vanishes without leaving a gap or
    // empty brackets.
    const QString program = holder.program.isEmpty() ? QString()
                                                     : tr(" (%1)").arg(shown(holder.program));
    const QString lockFile = shown(holder.lockFile);
    // Comes before the other cases, even exclusive use: a lock file without a process number
    // leaves the user only the file to act on. Past this point, a pid of 0 means there is no lock
    // file either.
    if (holder.pid == 0 && !holder.lockFile.isEmpty()) {
        return what
            + tr("Otro programa está usando el puerto, según su archivo de bloqueo %1, que no "
                 "dice qué proceso lo tiene.\n"
                 "Si ningún programa usa el puerto, borre ese archivo y vuelva a intentarlo.")
                  .arg(lockFile);
    }
    QString who;
    // The order runs from exclusive use, which is reported without the process even if it is
    // known, to the fullest description. With pid 4242, program "minicom" and a lock file, the
    // last branch gives "el proceso 4242 (minicom) lo tiene reservado con el archivo de bloqueo"
    // and the path.
    if (holder.exclusive)
        who = tr("lo tiene abierto en modo exclusivo");
    else if (holder.pid == 0)
        who = tr("otro proceso tiene el dispositivo reservado");
    else if (holder.lockFile.isEmpty())
        who = tr("el proceso %1%2 tiene el dispositivo reservado").arg(holder.pid).arg(program);
    else
        who = tr("el proceso %1%2 lo tiene reservado con el archivo de bloqueo %3")
                  .arg(holder.pid)
                  .arg(program, lockFile);
    return what + tr("Otro programa está usando el puerto: %1.").arg(who) + QLatin1Char('\n')
        + tr("Cierre ese programa y vuelva a intentarlo.");
}

QString staleLockStuck(const PortId &port, const PortLock::StaleLock &lock)
{
    const QString file = shown(lock.lockFile);
    // An unknown owner is treated like root, since there is no other name to offer; the
    // administrator is a correct answer in both cases.
    const QString who = lock.owner == QLatin1String("root") || lock.owner.isEmpty()
        ? tr("Solo el administrador (root) puede borrarlo")
        : tr("Solo su propietario, %1, o el administrador (root) pueden borrarlo")
              .arg(shown(lock.owner));
    return tr("No se pudo abrir el puerto %1.").arg(portLabel(port)) + QLatin1Char('\n')
        + tr("Su archivo de bloqueo %1 quedó de un proceso que ya no existe (%2): ningún "
             "programa usa el puerto, pero usted no puede borrar ese archivo (el sistema "
             "respondió: %3).")
              .arg(file)
              .arg(lock.pid)
              .arg(LinkMessages::systemWords(lock.cause))
        + QLatin1Char('\n')
        + tr("%1, por ejemplo con «sudo rm %2»; después vuelva a intentarlo.").arg(who, file);
}

QString staleLockRemoved(const PortId &port, const PortLock::StaleLock &lock)
{
    return tr("Se borró el archivo de bloqueo %1 del puerto %2: lo dejó el proceso %3, que ya "
              "no existe, así que no reservaba el puerto.")
        .arg(shown(lock.lockFile), portLabel(port))
        .arg(lock.pid);
}

QString lockNotMade(const PortId &port, const PortLock::LockProblem &problem)
{
    const QString what =
        tr("No se pudo abrir el puerto %1.").arg(portLabel(port)) + QLatin1Char('\n');
    // Handled apart because path means something else for this kind: here it is the lock file's
    // name, below it is the folder. No system reply is quoted, as the length already explains the
    // failure.
    if (problem.kind == PortLock::LockProblem::Kind::NameTooLong) {
        return what
            + tr("El nombre de su archivo de bloqueo, %1, pasa de los 255 bytes que admite el "
                 "sistema, porque la ruta del dispositivo es demasiado larga.\n"
                 "Use el dispositivo por una ruta más corta.")
                  .arg(problem.path);
    }
    QString advice;
    switch (problem.kind) {
    case PortLock::LockProblem::Kind::FolderFull:
        advice = tr("La carpeta no tiene sitio para un archivo más (le falta espacio o nodos-i). "
                    "Libere sitio en ella y vuelva a intentarlo.");
        break;
    case PortLock::LockProblem::Kind::TooManyFiles:
        advice = tr("El programa no puede abrir más archivos. Suba el límite de archivos "
                    "abiertos (ulimit -n) y vuelva a intentarlo.");
        break;
    // Any other kind gets the general advice to check that the folder can be written to.
    default:
        advice = tr("Compruebe que se pueda escribir en esa carpeta y vuelva a intentarlo.");
        break;
    }
    return what
        + tr("No se pudo crear su archivo de bloqueo en la carpeta %1 (el sistema respondió: %2).")
              .arg(problem.path, LinkMessages::systemWords(problem.cause))
        + QLatin1Char('\n') + advice;
}

QString lockElsewhere(const PortId &port, const QString &lockFile)
{
    // The port works, so this only warns. The shared folder is named twice: as the place where the
    // file is missing, and as the one to repair.
    return tr("El puerto %1 está abierto, pero su archivo de bloqueo quedó en %2, porque no se "
              "pudo crear en %3: los demás programas serie no lo verán y podrían abrir el "
              "puerto a la vez.")
               .arg(portLabel(port), lockFile, PortLock::sharedFolder())
        + QLatin1Char('\n')
        + tr("Compruebe que se pueda escribir en %1.").arg(PortLock::sharedFolder());
}

QString settingRefused(const PortId &port, const QString &setting, const SettingRefusal &refusal)
{
    // No space stands between %2 and %3 because refusalReason() supplies its own. A System refusal
    // with detail "Invalid argument." ends the sentence with "(el sistema respondió: Invalid
    // argument)."
    const QString first = tr("El puerto %1 no acepta %2%3.")
                              .arg(portLabel(port), setting, refusalReason(refusal));
    // A filled stuckAt says that going back failed too, and describes where the port ended up.
    // Left empty, it makes the text below promise that the previous settings are still in force,
    // so whoever builds the refusal must fill it when that is untrue.
    if (!refusal.stuckAt.isEmpty()) {
        return first + QLatin1Char('\n')
            + tr("Tampoco pudo volver a la configuración anterior (el puerto quedó así: %1). "
                 "Elija de nuevo la configuración.")
                  .arg(refusal.stuckAt);
    }
    return first + QLatin1Char('\n') + tr("El puerto sigue con la configuración anterior.");
}

// Gives other files access to shown(), which is local to this one.
QString shownText(const QString &text)
{
    return shown(text);
}

QString settingFixed(const PortId &port, const QString &setting)
{
    return tr("El puerto %1 no acepta %2: en una línea socket:// los bytes pasan tal cual, y la "
              "configuración de la línea serie es la que le da el servidor.")
        .arg(portLabel(port), setting);
}

QString openedWithOtherSettings(const PortId &port, const SettingRefusal &refusal)
{
    // Says that the port did not open, unlike settingRefused(), which speaks of a port in use.
    // NetworkLine::answered chooses between them by whether the line is still negotiating.
    return tr("No se pudo abrir el puerto %1 con la configuración de la línea%2.")
               .arg(portLabel(port), refusalReason(refusal))
        + QLatin1Char('\n') + tr("Elija otra configuración o compruebe el dispositivo.");
}

QString bytesLost(qint64 count, qsizetype capacity)
{
    // The markers differ between the two forms: in the singular %1 is the capacity, in the plural
    // %1 is the count and %2 the capacity. Three bytes lost with a 4096-byte buffer read "Se
    // perdieron 3 bytes" and "(4096 bytes)".
    const QString what = count == 1
        ? tr("Se perdió 1 byte recibido: llegó mientras el búfer de recepción (%1 bytes) estaba "
             "lleno.")
              .arg(capacity)
        : tr("Se perdieron %1 bytes recibidos: llegaron mientras el búfer de recepción (%2 bytes) "
             "estaba lleno.")
              .arg(count)
              .arg(capacity);
    return what + QLatin1Char(' ') + tr("Pulse Recibir más a menudo o revise el dispositivo.");
}

} // namespace LinkMessages
