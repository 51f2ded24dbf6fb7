#include "query/exchangefields.h"
#include "query/reportformat.h"

#include <QCoreApplication>

namespace {

// An answered exchange as the window's fields, one "Name: value" line each; a run of more than
// one exchange heads each with its number and leaves a blank line between them. An exchange
// without a reply writes nothing: standard error says why.
class LinesFormat : public ReportFormat
{
    Q_DECLARE_TR_FUNCTIONS(LinesFormat)

public:
    explicit LinesFormat(int exchanges)
        : m_numbered(exchanges > 1)
    {
    }

    QString exchange(const ExchangeOutcome &outcome) override
    {
        if (!outcome.answered())
            return {};
        QString text;
        if (m_written)
            text += QLatin1Char('\n');
        if (m_numbered)
            text += tr("Consulta: %1\n").arg(outcome.number);
        for (const ExchangeFields::Field &field : ExchangeFields::all()) {
            if (!field.line.isEmpty() && field.in(outcome))
                text += field.line + QLatin1String(": ") + field.text(outcome) + field.unit + u'\n';
        }
        m_written = true;
        return text;
    }

private:
    bool m_numbered;
    bool m_written = false;
};

} // namespace

std::unique_ptr<ReportFormat> linesFormat(int exchanges)
{
    return std::make_unique<LinesFormat>(exchanges);
}
