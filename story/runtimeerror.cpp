/*
 * Builds the texts of a run-time error: a full report with the quoted story line, and a single
 * line for tools. The constructor and setLocation both store the full report in m_what, because
 * what() may not throw and has to return a pointer that outlives the call. Any new way of changing
 * the kind, detail or location must rebuild m_what as well.
 */
#include "story/runtimeerror.h"

QString errorKindText(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::InvalidCall:
        return QStringLiteral("Invalid procedure call or argument");
    case ErrorKind::TypeMismatch:
        return QStringLiteral("Type mismatch");
    case ErrorKind::Overflow:
        return QStringLiteral("Overflow");
    case ErrorKind::SubscriptOutOfRange:
        return QStringLiteral("Subscript out of range");
    case ErrorKind::FileNotFound:
        return QStringLiteral("File not found");
    case ErrorKind::InvalidPicture:
        return QStringLiteral("Invalid picture");
    }
    // Reached only by a value outside the enumeration. Without a default case, compilers can warn
    // about a kind that has no text.
    return QStringLiteral("Run-time error");
}

QString quotedPiece(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    // The limit counts UTF-16 units and must be at least 1 here, as the unit before the cut is
    // read. With a limit of 200, a pair at indices 199 and 200 leaves 199 units.
    qsizetype kept = limit;
    // A character outside the basic plane is two code units; cutting between
    // them would leave half a character, which no encoding can show.
    if (text[kept - 1].isHighSurrogate())
        --kept;
    return text.left(kept)
        + QStringLiteral("… [cut: %1 of %2 characters shown]").arg(QString::number(kept), QString::number(text.size()));
}

RuntimeError::RuntimeError(ErrorKind kind, QString detail)
    : m_kind(kind)
    , m_detail(std::move(detail))
{
    // Comes after the initialisers because report() reads those members; no location is set yet,
    // so the text ends after the detail.
    m_what = report().toStdString();
}

void RuntimeError::setLocation(ScenarioLocation location)
{
    m_location = std::move(location);
    m_what = report().toStdString();
}

QString RuntimeError::report() const
{
    QString text = QStringLiteral("Run-time error: %1").arg(errorKindText(m_kind));
    if (!m_detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(m_detail);
    if (m_location.isSet()) {
        text += QStringLiteral("\n%1:%2:\n    %3")
                    .arg(m_location.file)
                    .arg(m_location.lineNumber)
                    .arg(quotedPiece(m_location.lineText));
    }
    return text;
}

QString RuntimeError::compilerLine(const QString &storyFolder) const
{
    // The closing slash confines the match to this folder: for "/s/one", "/s/one/dat/r01" becomes
    // "dat/r01" but "/s/one2/dat/r01" stays whole. The replacement works anywhere in a text, so it
    // also shortens a path in the middle of a detail.
    const QString prefix = storyFolder.endsWith(QLatin1Char('/')) ? storyFolder : storyFolder + QLatin1Char('/');
    const auto relative = [&prefix](QString path) { return path.replace(prefix, QString()); };
    QString text;
    // A fault in opening a chapter names its file alone, as the checker does.
    if (m_location.isSet())
        text = QStringLiteral("%1:%2: ").arg(relative(m_location.file)).arg(m_location.lineNumber);
    else if (!m_location.file.isEmpty())
        text = relative(m_location.file) + QStringLiteral(": ");
    text += QStringLiteral("error: ") + errorKindText(m_kind);
    if (!m_detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(relative(m_detail));
    return text;
}

const char *RuntimeError::what() const noexcept
{
    // The pointer holds until setLocation rebuilds the string or the error is assigned to or
    // destroyed.
    return m_what.c_str();
}
