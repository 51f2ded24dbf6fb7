#include "query/exchangefields.h"
#include "query/reportformat.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Every exchange as one JSON object on its own line, answered or not: a script reads one line
// an exchange, whatever the reply held.
class JsonFormat : public ReportFormat
{
public:
    QString exchange(const ExchangeOutcome &outcome) override
    {
        QJsonObject object;
        for (const ExchangeFields::Field &field : ExchangeFields::all()) {
            if (!field.json.isEmpty() && field.in(outcome))
                object.insert(field.json, field.jsonValue(outcome));
        }
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + u'\n';
    }
};

} // namespace

std::unique_ptr<ReportFormat> jsonFormat(int)
{
    return std::make_unique<JsonFormat>();
}
