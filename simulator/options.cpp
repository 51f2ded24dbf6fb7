/*
 * Turns the command line into the Options that the simulator runs from, and converts between hex
 * text and bytes for it and for its log. parseOptions walks argv with getopt_long, passes numbers
 * and hex through the checking helpers, and tests combinations of options once the walk is over. A
 * rejected value or combination ends the process in fail(), so a caller that gets Options back
 * needs no error path. parseHex instead reports bad text as nullopt and leaves the reaction to its
 * caller. getopt keeps its position in globals that are not reset here, so parseOptions is meant
 * to run once per process.
 */
#include "options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// Defaults and ranges are typed by hand here, so a change to a check below needs the same change
// in this text. It is printed with fputs, not as a printf format, which keeps the % in "i % 251"
// literal.
const char *const usageText = R"(Usage: recepcion-sim [OPTIONS]

Plays the serial device that answers the request FE 18 (or --request) with
a reply (default 41 42). By default it creates a pseudo-terminal pair, puts the
slave in raw mode and prints the slave path as one line on stdout.

Line:
  --link PATH           also create the symlink PATH -> slave (replaces an
                        existing symlink, removed on exit); prints PATH
  --device PATH         use this existing serial device instead of a pty
                        (raw, 9600 8N1); prints PATH
Replies:
  --request HEX         the request to answer, e.g. "01 03" (default FE 18)
  --reply HEX           reply bytes, e.g. "41 42", "4142", "00 FE FF"
  --silent              never answer requests
  --delay MS            answer MS milliseconds after the request
  --pieces N            send the reply in N pieces ...
  --gap MS              ... MS milliseconds apart (default 50)
Unasked output:
  --unasked HEX         send these bytes without being asked ...
  --unasked-after MS    ... MS milliseconds after start (default 0) ...
  --unasked-every MS    ... and again every MS milliseconds
  --flood BYTES         after --unasked-after, write BYTES bytes as fast as
                        the line takes them (byte i = i % 251)
Closing the line (like an unplugged adapter):
  --close-after N       after answering N requests (with --silent: after
                        receiving N requests)
  --close-after-ms MS   MS milliseconds after start
Soak:
  --random SEED         random replies (1..64 bytes in 1..4 pieces, gaps
                        0..5 ms; instead of --reply, --pieces, --gap) and
                        random unasked bytes (1..16 bytes every 20..200 ms)
  --sent FILE           write every byte sent on the line, raw, to FILE
                        (truncated at start)
Other:
  --log FILE            log to FILE (truncated at start) instead of stderr
  --log-taken           log "taken: HEX" once the program on the other end has
                        read all that was written (pseudo-terminal only)
  --stdin-eof           exit when stdin reaches end of file
  --settings            log the line's speed, data bits, parity and stop bits
                        whenever the program on the other end changes them
  --hold-output         hold what the program writes in the line, as a device
                        that stopped the flow does, until SIGUSR1 lets it go
  --help                show this text

Log lines: "rx: FE 18", "tx: 41 42", "tx: flood N bytes", "taken: 41 42",
"seed N", "closed", "error: ...". Exits 0 on SIGTERM/SIGINT/SIGHUP, 2 on bad options.
)";

// Callers rely on this not returning: parseHexOption dereferences its result right after the
// check, and the ':' case would otherwise run on into default.
[[noreturn]] void fail(const std::string &message)
{
    std::fprintf(stderr, "recepcion-sim: %s\nTry 'recepcion-sim --help'.\n", message.c_str());
    std::exit(2);
}

// Both bounds are inclusive. Callers narrow the 64-bit result with a cast, so max must fit the
// type they cast to.
std::uint64_t parseNumber(const char *name, const char *text, std::uint64_t min, std::uint64_t max)
{
    // strtoull would accept "-1", " 5" and "5x", none of which is meant seriously.
    bool digitsOnly = *text != '\0';
    for (const char *p = text; *p; ++p)
        digitsOnly = digitsOnly && *p >= '0' && *p <= '9';
    // strtoull sets errno on overflow but does not clear it on success; a stale ERANGE would
    // reject a good number.
    errno = 0;
    // 18446744073709551616 comes back as the largest 64-bit value with ERANGE. --flood allows that
    // very value as its maximum, so the range test alone would let the overflow through.
    const unsigned long long value = digitsOnly ? std::strtoull(text, nullptr, 10) : 0;
    if (!digitsOnly || errno == ERANGE || value < min || value > max)
        fail(std::string("--") + name + ": expected a whole number from " + std::to_string(min)
             + " to " + std::to_string(max) + ", got '" + text + "'");
    return value;
}

// The upper limit is one day, 86400000 ms, which fits an unsigned.
unsigned parseMs(const char *name, const char *text, unsigned min = 0)
{
    return static_cast<unsigned>(parseNumber(name, text, min, 24u * 3600 * 1000));
}

// Text that is empty or only blanks parses to no bytes and is refused here. makeReply depends on
// that: it computes its piece count from the reply's size and subtracts one, which would wrap at
// zero.
Bytes parseHexOption(const char *name, const char *text)
{
    auto bytes = parseHex(text);
    if (!bytes || bytes->empty())
        fail(std::string("--") + name + ": expected hex bytes like \"41 42\", got '" + text + "'");
    return *bytes;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Starting at 256 keeps the ids apart from the characters ':' and '?' that getopt_long returns for
// errors.
enum OptionId {
    OptLink = 256,
    OptDevice,
    OptLog,
    OptReply,
    OptSilent,
    OptDelay,
    OptPieces,
    OptGap,
    OptUnasked,
    OptUnaskedAfter,
    OptUnaskedEvery,
    OptFlood,
    OptCloseAfter,
    OptCloseAfterMs,
    OptRandom,
    OptSent,
    OptStdinEof,
    OptSettings,
    OptHoldOutput,
    OptLogTaken,
    OptRequest,
    OptHelp,
};

} // namespace

// Blanks may separate bytes but are not required: "4142" and "41 42" give the same two bytes.
// Empty text gives an empty vector, not nullopt, while "414" fails because the last digit has no
// partner.
std::optional<Bytes> parseHex(std::string_view text)
{
    Bytes bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        // A group must not end in the middle of a byte: "4 142" is a mistake, not 41 42.
        if (i + 1 >= text.size())
            return std::nullopt;
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
        i += 2;
    }
    return bytes;
}

std::string toHex(const std::uint8_t *data, std::size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // Two digits and a space per byte, one more than needed since the first byte has no space
    // before it: FE 18 takes 5 of the 6 reserved.
    text.reserve(size * 3);
    for (std::size_t i = 0; i < size; ++i) {
        if (i)
            text += ' ';
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0x0F];
    }
    return text;
}

Options parseOptions(int argc, char **argv)
{
    // With a null flag pointer getopt_long returns the id itself. It also accepts unambiguous
    // abbreviations, so a new name can make a shortened one that used to work ambiguous.
    static const option longOptions[] = {
        {"link", required_argument, nullptr, OptLink},
        {"device", required_argument, nullptr, OptDevice},
        {"log", required_argument, nullptr, OptLog},
        {"reply", required_argument, nullptr, OptReply},
        {"silent", no_argument, nullptr, OptSilent},
        {"delay", required_argument, nullptr, OptDelay},
        {"pieces", required_argument, nullptr, OptPieces},
        {"gap", required_argument, nullptr, OptGap},
        {"unasked", required_argument, nullptr, OptUnasked},
        {"unasked-after", required_argument, nullptr, OptUnaskedAfter},
        {"unasked-every", required_argument, nullptr, OptUnaskedEvery},
        {"flood", required_argument, nullptr, OptFlood},
        {"close-after", required_argument, nullptr, OptCloseAfter},
        {"close-after-ms", required_argument, nullptr, OptCloseAfterMs},
        {"random", required_argument, nullptr, OptRandom},
        {"sent", required_argument, nullptr, OptSent},
        {"stdin-eof", no_argument, nullptr, OptStdinEof},
        {"settings", no_argument, nullptr, OptSettings},
        {"hold-output", no_argument, nullptr, OptHoldOutput},
        {"log-taken", no_argument, nullptr, OptLogTaken},
        {"request", required_argument, nullptr, OptRequest},
        {"help", no_argument, nullptr, OptHelp},
        {nullptr, 0, nullptr, 0},
    };

    Options o;
    // Lets the check at the end catch an explicit --unasked-after 0, which the stored number could
    // not tell from the default.
    bool unaskedAfterGiven = false;
    // Our own messages, so that every bad option ends the same way; "+" stops at the first
    // non-option instead of permuting argv, which keeps argv[previous] the offending word.
    opterr = 0;
    for (;;) {
        // getopt_long moves optind past the word it handles, so the index is saved first. For a
        // lone --bogus, optind goes from 1 to 2 and argv[1] is the word to report.
        const int previous = optind;
        // The colon after "+" makes a missing value return ':' rather than '?', which gives it its
        // own message.
        const int id = getopt_long(argc, argv, "+:", longOptions, nullptr);
        if (id == -1)
            break;
        switch (id) {
        case OptLink:
            o.link = optarg;
            break;
        case OptDevice:
            o.device = optarg;
            break;
        case OptLog:
            o.logFile = optarg;
            break;
        case OptReply:
            o.reply = parseHexOption("reply", optarg);
            break;
        case OptSilent:
            o.silent = true;
            break;
        case OptDelay:
            o.delayMs = parseMs("delay", optarg);
            break;
        case OptPieces:
            // makeReply also caps this at the reply's size: 5 pieces of a 2-byte reply become 2.
            o.pieces = static_cast<unsigned>(parseNumber("pieces", optarg, 1, 1 << 20));
            break;
        case OptGap:
            o.gapMs = parseMs("gap", optarg);
            break;
        case OptUnasked:
            o.unasked = parseHexOption("unasked", optarg);
            break;
        case OptUnaskedAfter:
            o.unaskedAfterMs = parseMs("unasked-after", optarg);
            unaskedAfterGiven = true;
            break;
        case OptUnaskedEvery:
            // At least 1, because sendUnasked reschedules itself at due plus this period; with
            // zero it would always be due again and runDueActions would never leave its loop.
            o.unaskedEveryMs = parseMs("unasked-every", optarg, 1);
            break;
        case OptFlood:
            // The minimum of 1 leaves 0 to mean that no flood was asked for.
            o.floodBytes = parseNumber("flood", optarg, 1, std::numeric_limits<std::uint64_t>::max());
            break;
        case OptCloseAfter:
            // onRequest counts before it compares, so the first request is number 1.
            o.closeAfterRequests = static_cast<unsigned>(
                parseNumber("close-after", optarg, 1, std::numeric_limits<unsigned>::max()));
            break;
        case OptCloseAfterMs:
            o.closeAfterMs = parseMs("close-after-ms", optarg);
            break;
        case OptRandom:
            o.randomSeed = static_cast<std::uint32_t>(
                parseNumber("random", optarg, 0, std::numeric_limits<std::uint32_t>::max()));
            break;
        case OptSent:
            o.sentFile = optarg;
            break;
        case OptStdinEof:
            o.stdinEof = true;
            break;
        case OptSettings:
            o.logSettings = true;
            break;
        case OptHoldOutput:
            o.holdOutput = true;
            break;
        case OptLogTaken:
            o.logTaken = true;
            break;
        case OptRequest:
            o.request = parseHexOption("request", optarg);
            break;
        case OptHelp:
            // Acts as soon as it is reached: a bad option before --help still exits with 2, one
            // after it is never looked at.
            std::fputs(usageText, stdout);
            std::exit(0);
        case ':':
            fail(std::string("option '") + argv[previous] + "' needs a value");
        default:
            fail(std::string("unknown option '") + argv[previous] + "'");
        }
    }
    // From here on the whole command line is known, so the order in which options were given does
    // not matter.
    if (optind < argc)
        fail(std::string("unexpected argument '") + argv[optind] + "'");
    if (!o.device.empty() && !o.link.empty())
        fail("--link only applies to a pseudo-terminal, not to --device");
    if (o.unaskedEveryMs && o.unasked.empty())
        fail("--unasked-every needs --unasked");
    // The same delay starts both the unasked bytes and the flood, so either one gives it a
    // meaning.
    if (unaskedAfterGiven && o.unasked.empty() && o.floodBytes == 0)
        fail("--unasked-after needs --unasked or --flood");
    return o;
}
