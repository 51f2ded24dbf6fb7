// The second step of the window's start, after main.cpp: it hands the command line to the
// window's entry, recepcion_window_main() in window/windowmain.cpp. On Linux that entry is in the
// module recepcion-window.so, loaded here from the place fixed when the program was built, so that
// the query mode never loads Qt's GUI libraries. Where there is no module (recepcion-serial.exe on
// Windows), the entry is linked in and called at once. The console companion on Windows has a
// runWindow() of its own, in windowcompanion.cpp.
#include "windowloader.h"

#include "window/windowmain.h"

#ifdef RECEPCION_WINDOW_MODULE
#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <variant>

#include <dlfcn.h>
#endif

#ifdef RECEPCION_WINDOW_MODULE

namespace {

using WindowMain = int (*)(int, char **);

QString tr(const char *text)
{
    return QCoreApplication::translate("WindowLoader", text);
}

void report(const QString &message)
{
    std::fputs(message.toLocal8Bit().constData(), stderr);
}

// The module's place, fixed when the program was built: for the built program, an absolute path
// into its build folder; for the installed one, the way from the program's own folder to the
// installed module. That folder is the one the program really is in, as the kernel names it, and
// no other is ever tried: not the current folder, not one found by looking. Without it, the
// reason why it cannot be known.
std::variant<std::filesystem::path, QString> modulePath()
{
    const std::filesystem::path place(RECEPCION_WINDOW_MODULE_PATH);
    if (place.is_absolute())
        return place;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return QString::fromLocal8Bit(error.message());
    if (!program.is_absolute())
        return tr("el sistema lo nombra como «%1»").arg(QString::fromStdString(program.string()));
    return (program.parent_path() / place).lexically_normal();
}

} // namespace

int runWindow(int argc, char **argv)
{
    const auto place = modulePath();
    if (const QString *why = std::get_if<QString>(&place)) {
        report(tr("Error: no se pudo cargar la ventana del programa: no se sabe en qué carpeta "
                  "está el programa (/proc/self/exe no se pudo leer: %1), y su ventana está en una "
                  "carpeta que se cuenta desde ella. Ejecútelo donde /proc esté montado.\n")
                   .arg(*why));
        return 1;
    }
    const std::filesystem::path &module = std::get<std::filesystem::path>(place);
    QString why;
    std::error_code error;
    if (!std::filesystem::exists(module, error)) {
        why = tr("no está en %1").arg(QString::fromStdString(module.string()));
    } else if (void *handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        // Bound at once, as the program itself is, so that a broken module fails here and not
        // in the middle of the window's run.
        if (const auto entry = reinterpret_cast<WindowMain>(::dlsym(handle, "recepcion_window_main")))
            return entry(argc, argv);
        why = QString::fromLocal8Bit(::dlerror());
    } else {
        why = QString::fromLocal8Bit(::dlerror());
    }
    report(tr("Error: no se pudo cargar la ventana del programa (%1). "
              "Vuelva a instalar recepcion-serial.\n")
               .arg(why));
    return 1;
}

#else

int runWindow(int argc, char **argv)
{
    return recepcion_window_main(argc, argv);
}

#endif
