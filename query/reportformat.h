#pragma once

#include "exchange/replyframing.h"

#include <QByteArray>
#include <QDateTime>
#include <QLatin1String>
#include <QString>

#include <memory>
#include <span>

// What one exchange came to, as its report is told of it.
struct ExchangeOutcome
{
    int number = 0;
    // When its request went out, by the wall clock.
    QDateTime askedAt;
    // Empty when the device did not answer.
    QByteArray reply;
    double firstByteMs = 0;
    ReplyFraming::End end = ReplyFraming::End::Unanswered;
    // A cut reply, and how many of its bytes are not in it.
    bool cut = false;
    qint64 lost = 0;
    // Bytes that followed the reply, or the wait for it, and belong to no request.
    QByteArray after;

    bool answered() const { return !reply.isEmpty(); }
};

// How the query writes its exchanges on standard output. One format serves a whole run: the
// command line names it, and the run makes it once, before its first request. Each format
// writes the fields that ExchangeFields lists, as that table says.
class ReportFormat
{
public:
    // A format for a run of this many exchanges.
    using Maker = std::unique_ptr<ReportFormat> (*)(int exchanges);
    struct Choice
    {
        // As the command line takes it.
        QLatin1String name;
        Maker make;
    };

    // Every format a script can ask for, the default first.
    static std::span<const Choice> choices();
    static const Choice *named(const QString &name);

    virtual ~ReportFormat() = default;

    // What comes once, before the first exchange.
    virtual QString start() const { return {}; }
    // One exchange, answered or not, with its line ends.
    virtual QString exchange(const ExchangeOutcome &outcome) = 0;
};

// Each answered exchange as the window's fields, one line each (query/linesformat.cpp).
std::unique_ptr<ReportFormat> linesFormat(int exchanges);
// Every exchange as one JSON object on one line (query/jsonformat.cpp).
std::unique_ptr<ReportFormat> jsonFormat(int exchanges);
// A header row and one CSV row an exchange (query/csvformat.cpp).
std::unique_ptr<ReportFormat> csvFormat(int exchanges);
