#include "link/portnames.h"
#include "link/portnames_p.h"

#include "link/linename.h"

#include <QRegularExpression>
#include <QtGlobal>

namespace PortNames {

QString variableName(int n)
{
    return QStringLiteral("RECEPCION_COM%1").arg(n);
}

PortId portNumber(int n)
{
    PortId id;
    id.name = QStringLiteral("Com %1").arg(n);
    id.number = n;
    const QByteArray variable = variableName(n).toLatin1();
    if (qEnvironmentVariableIsSet(variable.constData())) {
        // A line across the network is known by its name, in its one form; a name that starts
        // as one but is not (no port, "[" unclosed) is kept as it was, for whoever opens the
        // port to say what is wrong with it.
        const QString text = qEnvironmentVariable(variable.constData()).trimmed();
        if (const ParsedLineName parsed = LineName::parse(text);
            !parsed.name || parsed.name->isNetwork()) {
            id.device = parsed.name ? parsed.name->text() : text;
            return id;
        }
        // A script's RECEPCION_COM1=$DEVICE with DEVICE unset must not quietly mean the
        // machine's own first port.
        id.device = PortNamesPlatform::variableDevice(variable);
        return id;
    }
    id.device = PortNamesPlatform::defaultDevice(n);
    return id;
}

std::optional<PortId> fromText(const QString &text)
{
    // A line across the network names no device of this machine, on any system.
    const ParsedLineName parsed = LineName::parse(text);
    if (!parsed.name)
        return std::nullopt;
    if (parsed.name->isNetwork())
        return PortId{parsed.name->text(), parsed.name->text()};
    const QString t = PortNamesPlatform::typedName(text);
    static const QRegularExpression numbered(QStringLiteral("^com\\s*(\\d{1,4})$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = numbered.match(t);
    // On Windows "COM5" is both a numbered port and a system name; the numbered rule keeps
    // RECEPCION_COM5 working there too.
    if (match.hasMatch()) {
        const int n = match.captured(1).toInt();
        if (n >= 1)
            return portNumber(n);
        return std::nullopt;
    }
    if (t.isEmpty())
        return std::nullopt;
    return PortNamesPlatform::deviceNamed(t);
}

} // namespace PortNames
