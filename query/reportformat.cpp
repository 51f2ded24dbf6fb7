#include "query/reportformat.h"

#include <algorithm>
#include <array>

std::span<const ReportFormat::Choice> ReportFormat::choices()
{
    // In the order that the help and the refusals name them; the compiler counts the rows.
    static const auto all = std::to_array<Choice>({
        {QLatin1String("lineas"), linesFormat},
        {QLatin1String("json"), jsonFormat},
        {QLatin1String("csv"), csvFormat},
    });
    return all;
}

const ReportFormat::Choice *ReportFormat::named(const QString &name)
{
    const std::span<const Choice> all = choices();
    const auto found = std::find_if(all.begin(), all.end(), [&name](const Choice &choice) {
        return name.compare(choice.name, Qt::CaseInsensitive) == 0;
    });
    // The pointer leads into the static table, so it stays valid for the whole run; an unknown
    // name gives nullptr.
    return found == all.end() ? nullptr : &*found;
}
