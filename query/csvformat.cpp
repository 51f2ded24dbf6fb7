#include "query/exchangefields.h"
#include "query/reportformat.h"

#include <QStringList>

namespace {

// A table as RFC 4180 has it, for a log of many exchanges: a header row, then one row an
// exchange, answered or not, each ending in CR LF. An exchange without a reply leaves the
// reply's fields empty.
class CsvFormat : public ReportFormat
{
public:
    QString start() const override
    {
        QStringList names;
        for (const ExchangeFields::Field &field : ExchangeFields::all()) {
            if (!field.csv.isEmpty())
                names += field.csv;
        }
        return row(names);
    }

    QString exchange(const ExchangeOutcome &outcome) override
    {
        QStringList values;
        for (const ExchangeFields::Field &field : ExchangeFields::all()) {
            if (!field.csv.isEmpty())
                values += field.in(outcome) ? quoted(field.text(outcome)) : QString();
        }
        return row(values);
    }

private:
    static QString row(const QStringList &fields)
    {
        return fields.join(u',') + QLatin1String("\r\n");
    }

    // A field with a comma, a quote or a line end in it is quoted, its quotes doubled.
    static QString quoted(QString field)
    {
        if (!field.contains(u',') && !field.contains(u'"') && !field.contains(u'\r')
            && !field.contains(u'\n'))
            return field;
        field.replace(u'"', QLatin1String("\"\""));
        return u'"' + field + u'"';
    }
};

} // namespace

std::unique_ptr<ReportFormat> csvFormat(int)
{
    return std::make_unique<CsvFormat>();
}
