#include "query/query.h"

#include "query/consoleoutput.h"
#include "query/querycommandline.h"
#include "query/queryrun.h"
#include "toolkit/endsignals.h"
#include "toolkit/standardstreams.h"
#include "toolkit/translations.h"

#include <QCoreApplication>

#include <csignal>

namespace Query {

bool asked(int argc, char **argv)
{
    return QueryCommandLine::asked(argc, argv);
}

int run(int argc, char **argv)
{
#ifdef Q_OS_UNIX
    // A reader that goes away (`| head -n 1`) must not kill the run with the port still open and
    // its lock left behind: the write fails with EPIPE instead, and the run ends as after any
    // failed write.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // A core application only: no display, no window system and no GUI platform is loaded.
    QCoreApplication app(argc, argv);
    installSpanishTranslations(app);
    const QueryCommandLine line(QCoreApplication::arguments());
    switch (line.request()) {
    case QueryCommandLine::Request::Help:
        ConsoleOutput::write(stdout, line.helpText());
        return StandardStreams::endStatus(0);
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
    const int status = QCoreApplication::exec();
    // A standard output closed at start loses every line without ending the run, and 0, 3 or 4
    // would then say that the replies were written.
    if ((status == QueryRun::kAnswered || status == QueryRun::kUnanswered
         || status == QueryRun::kCut)
        && StandardStreams::failed())
        return StandardStreams::kWriteFailedStatus;
    return status;
}

} // namespace Query
