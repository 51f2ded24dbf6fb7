#include "toolkit/windowloader.h"

#include "window/windowmain.h"

#ifdef RECEPCION_WINDOW_MODULE
#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <dlfcn.h>
#endif

#ifdef RECEPCION_WINDOW_MODULE

namespace {

using WindowMain = int (*)(int, char **);

// Where the module is: installed, in the library folder that the program's own folder leads
// to; built, beside the program.
std::filesystem::path moduleBeside(const std::filesystem::path &program, bool installed)
{
    const std::filesystem::path folder = program.parent_path();
    if (installed)
        return (folder / RECEPCION_WINDOW_MODULE_FROM_BINDIR / RECEPCION_WINDOW_MODULE).lexically_normal();
    return folder / RECEPCION_WINDOW_MODULE;
}

} // namespace

int runWindow(int argc, char **argv)
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    QString why;
    for (const bool installed : {true, false}) {
        const std::filesystem::path module = moduleBeside(program, installed);
        if (!std::filesystem::exists(module, error))
            continue;
        // Bound at once, as the program itself is, so that a broken module fails here and not
        // in the middle of the window's run.
        void *handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            why = QString::fromLocal8Bit(::dlerror());
            break;
        }
        if (const auto entry = reinterpret_cast<WindowMain>(::dlsym(handle, "recepcion_window_main")))
            return entry(argc, argv);
        why = QString::fromLocal8Bit(::dlerror());
        break;
    }
    if (why.isEmpty()) {
        why = QCoreApplication::translate("WindowLoader", "no está en %1 ni en %2")
                  .arg(QString::fromStdString(moduleBeside(program, true).string()),
                       QString::fromStdString(moduleBeside(program, false).string()));
    }
    const QString message =
        QCoreApplication::translate("WindowLoader",
                                    "Error: no se pudo cargar la ventana del programa (%1). "
                                    "Vuelva a instalar recepcion-serial.\n")
            .arg(why);
    std::fputs(message.toLocal8Bit().constData(), stderr);
    return 1;
}

#else

int runWindow(int argc, char **argv)
{
    return recepcion_window_main(argc, argv);
}

#endif
