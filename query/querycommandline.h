#pragma once

#include "exchange/request.h"
#include "link/portid.h"
#include "query/reportformat.h"
#include "settings/linesettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <chrono>
#include <optional>

// What one run of the query mode is to do: the line, how often to ask, and what ends each reply,
// as the framing takes it.
struct QuerySettings : ReplyFraming::Asked
{
    PortId port;
    LineSettings line;
    QByteArray request = Request::standard();
    int times = 1;
    std::chrono::milliseconds interval{0};
    const ReportFormat::Choice *format = ReportFormat::choices().data();
};

// The command line of the query mode, `recepcion-serial --consultar [options]`: the line's
// settings as the port options panel takes them, refused with the panel's own sentences.
class QueryCommandLine
{
    Q_DECLARE_TR_FUNCTIONS(QueryCommandLine)

public:
    enum class Request { Run, Help, Refuse };

    static constexpr int kRefusedStatus = 2;

    // Whether these arguments ask for the query mode rather than for the window.
    static bool asked(int argc, char **argv);

    // The arguments as the program got them, the program's own name first.
    explicit QueryCommandLine(const QStringList &arguments);

    Request request() const { return m_request; }
    const QuerySettings &settings() const { return m_settings; }

    QString helpText() const;
    // One line for a bad command line: what is wrong, and where to look.
    QString refusal() const;

private:
    bool read(const QStringList &arguments);
    bool refuse(const QString &problem);

    QuerySettings m_settings;
    Request m_request = Request::Run;
    QString m_problem;
};
