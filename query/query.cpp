#include "query/query.h"

#include "query/consoleoutput.h"
#include "query/querycommandline.h"
#include "query/queryrun.h"
#include "toolkit/endsignals.h"
#include "toolkit/translations.h"

#include <QCoreApplication>

namespace Query {

bool asked(int argc, char **argv)
{
    return QueryCommandLine::asked(argc, argv);
}

int run(int argc, char **argv)
{
    // A core application only: no display, no window system and no GUI platform is loaded.
    QCoreApplication app(argc, argv);
    installSpanishTranslations(app);
    const QueryCommandLine line(QCoreApplication::arguments());
    switch (line.request()) {
    case QueryCommandLine::Request::Help:
        ConsoleOutput::write(stdout, line.helpText());
        return 0;
    case QueryCommandLine::Request::Refuse:
        ConsoleOutput::write(stderr, line.refusal());
        return QueryCommandLine::kRefusedStatus;
    case QueryCommandLine::Request::Run:
        break;
    }
    // A signal ends the run as the shell reports a process killed by it, 128 and its number,
    // but only after the port is closed and its lock removed.
    const EndSignals endSignals;
    QueryRun query(line.settings());
    QObject::connect(&endSignals, &EndSignals::arrived, &query,
                     [&query](int signalNumber) { query.stop(128 + signalNumber); });
    QObject::connect(&query, &QueryRun::finished, &app,
                     [](int status) { QCoreApplication::exit(status); });
    QMetaObject::invokeMethod(&query, &QueryRun::start, Qt::QueuedConnection);
    return QCoreApplication::exec();
}

} // namespace Query
