#include "query/query.h"
#include "toolkit/commandline.h"
#include "toolkit/standardstreams.h"
#include "windowloader.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    // Before anything opens a file, so that none takes the number of a closed standard stream.
    StandardStreams::guardClosed();
    QCoreApplication::setApplicationName(QStringLiteral("recepcion-serial"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RECEPCION_VERSION));
    if (Query::asked(argc, argv))
        return Query::run(argc, argv);
    // --help, --version, a bad option and a missing display are answered before any window or
    // port.
    if (const std::optional<int> status = CommandLine::answer(argc, argv))
        return StandardStreams::endStatus(*status);
    return StandardStreams::endStatus(runWindow(argc, argv));
}
