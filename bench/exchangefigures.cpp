/*
 * Clicks the window's button over and over against an answering PtyPeer and turns the timings into
 * table rows. Both measurements share runExchanges() and differ in when the next press comes.
 * Control goes through a local event loop: a queued click starts an exchange, the change of the
 * last text field records a sample and queues the next click, and the loop ends at the wanted
 * count or at the time limit. If a series carries an error, one failed row replaces its figures.
 */
#include "exchangefigures.h"

#include "benchwindow.h"
#include "link/linktext.h"
#include "statistics.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The limit for a whole series, not for a single exchange.
constexpr std::chrono::minutes kGiveUp(5);

// When the next press comes: at once, to count exchanges a second; or once the reply has been
// drawn, as a person's click would, so that drawing one reply does not fall into the time of the
// next exchange.
enum class NextPress { AtOnce, AfterDrawn };

// When error is set, the other members may be incomplete and the callers use none of them.
struct Series
{
    std::vector<double> latenciesUs;
    double wallSeconds = 0;
    // Replies the window showed other than the device sent (a reply that came in two reads).
    int mismatched = 0;
    QString error;
};

// count must be at least 1, because the end is tested only after an exchange has completed.
Series runExchanges(int count, NextPress next)
{
    Series series;
    BenchWindow window;
    if (!window.start()) {
        series.error = window.errorString();
        return series;
    }
    PtyPeer &peer = window.peer();
    peer.start(PtyPeer::Mode::Answer);
    QPushButton *receive = window.button("Command2");
    QLineEdit *ascii = window.field("Text5");
    series.latenciesUs.reserve(std::size_t(count));

    QEventLoop loop;
    int completed = 0;
    bool stopped = false;
    // Queued, because a direct click from the textChanged handler would start an exchange inside
    // the one that is still finishing.
    const auto press = [receive] {
        QMetaObject::invokeMethod(receive, &QPushButton::click, Qt::QueuedConnection);
    };
    // The window writes the text field last, so its change marks the end of the exchange; the
    // next press then comes from the event loop.
    QObject::connect(ascii, &QLineEdit::textChanged, &loop, [&](const QString &text) {
        // Taken before anything else in the handler, so that the comparison and bookkeeping below
        // do not add to the latency.
        const Clock::time_point shown = Clock::now();
        const std::chrono::duration<double, std::micro> latency = shown - peer.lastAnswerTime();
        series.latenciesUs.push_back(latency.count());
        // Compared before completed goes up, so the first change is checked against replyFor(0),
        // the second against replyFor(1).
        if (text != LinkText::fromBytes(PtyPeer::replyFor(completed)))
            ++series.mismatched;
        // This counts changes of the text, and QLineEdit signals none when the new text equals the
        // old one. The series therefore relies on neighbouring replies being different.
        ++completed;
        if (stopped || completed == count) {
            loop.quit();
            return;
        }
        if (next == NextPress::AtOnce) {
            press();
            return;
        }
        // Queued, so that the code which set the text returns first. repaint() draws before it
        // returns, unlike update(), so the press is queued only once the drawing is done.
        QMetaObject::invokeMethod(ascii, [ascii, press] {
            ascii->window()->repaint();
            press();
        }, Qt::QueuedConnection);
    });
    QTimer::singleShot(kGiveUp, &loop, [&] {
        series.error = QStringLiteral("only %1 of %2 exchanges ended within 5 minutes")
                           .arg(completed)
                           .arg(count);
        // Set before the window closes, so that a reply shown from here on ends the loop instead
        // of queueing another press.
        stopped = true;
        window.form().close();
        loop.quit();
    });

    const Clock::time_point begin = Clock::now();
    press();
    loop.exec();
    series.wallSeconds = std::chrono::duration<double>(Clock::now() - begin).count();

    // The first cause found is the one reported: a timeout noted above stays, then come the
    // device's own count, the number of text changes and last the differing replies.
    if (series.error.isEmpty() && (peer.failed() || peer.answered() != count))
        series.error = QStringLiteral("the device answered %1 of %2 requests")
                           .arg(peer.answered())
                           .arg(count);
    else if (series.error.isEmpty() && series.latenciesUs.size() != std::size_t(count))
        series.error = QStringLiteral("the text field changed %1 times in %2 exchanges")
                           .arg(series.latenciesUs.size())
                           .arg(count);
    else if (series.error.isEmpty() && series.mismatched > 0)
        series.error = QStringLiteral("%1 replies were shown other than sent").arg(series.mismatched);
    return series;
}

QString microseconds(double us)
{
    return QStringLiteral("%1 µs").arg(us, 0, 'f', 1);
}

} // namespace

Figures measureLatency(int exchanges)
{
    const QString name = QStringLiteral("Device's write to all five fields written, median of %1")
                             .arg(grouped(exchanges));
    const Series series = runExchanges(exchanges, NextPress::AfterDrawn);
    if (!series.error.isEmpty())
        return {failedFigure(name, series.error)};
    // The goal is strict: a median of 99.9 meets it, one of exactly 100 does not.
    const double middle = median(series.latenciesUs);
    constexpr double kGoalUs = 100;
    return {
        {name, microseconds(middle), QStringLiteral("< 100 µs"), Figure::judge(middle < kGoalUs)},
        {QStringLiteral("The same, 99th percentile"),
         microseconds(percentile(series.latenciesUs, 99)), QStringLiteral("—"),
         Figure::Met::NoGoal},
        {QStringLiteral("The same, slowest"), microseconds(percentile(series.latenciesUs, 100)),
         QStringLiteral("—"), Figure::Met::NoGoal},
    };
}

Figures measureThroughput(int exchanges)
{
    const QString name = QStringLiteral("Exchanges per second, device answering at once (%1 presses)")
                             .arg(grouped(exchanges));
    const Series series = runExchanges(exchanges, NextPress::AtOnce);
    if (!series.error.isEmpty())
        return {failedFigure(name, series.error)};
    // The rate covers the whole series, from before the first press to the end of the loop: 10,000
    // exchanges in 2.5 s read "4,000 /s (2.50 s in all)".
    return {{name,
             QStringLiteral("%1 /s (%2 s in all)")
                 .arg(grouped(double(exchanges) / series.wallSeconds, 0))
                 .arg(series.wallSeconds, 0, 'f', 2),
             QStringLiteral("—"), Figure::Met::NoGoal}};
}
