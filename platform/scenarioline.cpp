#include "platform/scenarioline.h"

#include "platform/int16.h"
#include "platform/runtimeerror.h"

namespace scenario {

QString argumentOf(const QString &line)
{
    if (line.size() < 2)
        throw RuntimeError(ErrorKind::InvalidCall, QStringLiteral("the line is too short for its command"));
    return line.mid(2);
}

int16_t numberOf(const QString &line)
{
    return int16::fromText(argumentOf(line));
}

} // namespace scenario
