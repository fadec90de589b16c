#include "settings/settingsstore.h"

#include "os/durablefile.h"
#include "os/regularfile.h"
#include "os/reporttext.h"
#include "story/scenariofile.h"
#include "story/textencoding.h"

#include <cstdio>
#include <optional>
#include <QStandardPaths>
#include <QStringList>

// The store is a small INI file of our own making rather than QSettings: we
// need every value back exactly as it was written (QSettings turns an
// unquoted "a, b" into a list and mangles keys it does not like), a write
// that is on the disk when it returns, and a reason to report when it is
// not. The format stays close enough to INI that a reader can edit it by
// hand: "[setting]" starts the section, "key=value" lines follow, and a
// value that is not a plain word is written in double quotes with escapes.

namespace {

const QString kSection = QStringLiteral("setting");

bool isInlineBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString trimmedBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isInlineBlank(text[begin]))
        ++begin;
    while (end > begin && isInlineBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toString();
}

// Words made of these characters are written bare, so that the numbers of
// the store read naturally ("Message_speed=1"); everything else is quoted.
bool isBareWord(const QString &value)
{
    if (value.isEmpty())
        return false;
    for (QChar c : value) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_'
            || u == u'-' || u == u'+' || u == u'.';
        if (!plain)
            return false;
    }
    return true;
}

QString hex4(char16_t u)
{
    return QStringLiteral("\\u%1").arg(static_cast<uint>(u), 4, 16, QLatin1Char('0'));
}

QString encodeValue(const QString &value)
{
    if (isBareWord(value))
        return value;
    QString out;
    out.reserve(value.size() + 2);
    out += u'"';
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = value[i];
        const char16_t u = c.unicode();
        if (u == u'\\') {
            out += QStringLiteral("\\\\");
        } else if (u == u'"') {
            out += QStringLiteral("\\\"");
        } else if (u == u'\n') {
            out += QStringLiteral("\\n");
        } else if (u == u'\r') {
            out += QStringLiteral("\\r");
        } else if (u == u'\t') {
            out += QStringLiteral("\\t");
        } else if (u < 0x20 || u == 0x7f) {
            out += hex4(u);
        } else if (c.isHighSurrogate() && i + 1 < n && value[i + 1].isLowSurrogate()) {
            out += c;
            out += value[++i];
        } else if (c.isSurrogate()) {
            // A lone surrogate has no UTF-8 form; escaping it is the only way
            // to give the same text back.
            out += hex4(u);
        } else {
            out += c;
        }
    }
    out += u'"';
    return out;
}

std::optional<char16_t> parseHex4(QStringView digits)
{
    if (digits.size() != 4)
        return std::nullopt;
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return static_cast<char16_t>(value);
}

// The value part of a line, after its "=". A quoted value ends at its closing
// quote; an escape we do not know is kept as written, so that a hand-typed
// backslash (a Windows path, say) survives.
QString decodeValue(QStringView raw)
{
    qsizetype i = 0;
    while (i < raw.size() && isInlineBlank(raw[i]))
        ++i;
    if (i == raw.size() || raw[i] != u'"')
        return trimmedBlanks(raw);
    ++i;
    QString out;
    while (i < raw.size()) {
        const QChar c = raw[i];
        if (c == u'"')
            break;
        if (c != u'\\' || i + 1 == raw.size()) {
            out += c;
            ++i;
            continue;
        }
        const QChar e = raw[i + 1];
        i += 2;
        switch (e.unicode()) {
        case u'\\':
            out += u'\\';
            break;
        case u'"':
            out += u'"';
            break;
        case u'n':
            out += u'\n';
            break;
        case u'r':
            out += u'\r';
            break;
        case u't':
            out += u'\t';
            break;
        case u'u':
            if (const auto code = parseHex4(raw.mid(i, 4))) {
                out += QChar(*code);
                i += 4;
                break;
            }
            [[fallthrough]];
        default:
            out += u'\\';
            out += e;
            break;
        }
    }
    return out;
}

// A key must stand on the left of its "=" on one line and survive the
// trimming that the reader applies.
bool isValidKey(const QString &key)
{
    if (key.isEmpty() || key.contains(u'=') || key.contains(u'\n') || key.contains(u'\r'))
        return false;
    if (isInlineBlank(key.front()) || isInlineBlank(key.back()))
        return false;
    return key.front() != u'[' && key.front() != u';' && key.front() != u'#';
}

// The file as lines, with the few questions that reading and writing ask.
class IniLines {
public:
    // The store is UTF-8, but a line that is not (a name edited by hand with
    // a Shift-JIS editor) is read as CP932 rather than turned into U+FFFD,
    // so that the next write, which rewrites the whole file, keeps it.
    static QString decodeLine(const QByteArray &line)
    {
        return textencoding::isValidUtf8(line) ? QString::fromUtf8(line) : decodeCp932(line);
    }

    static IniLines fromBytes(const QByteArray &bytes)
    {
        QByteArray data = bytes;
        // A store saved by hand with a mark is read without it; the store is
        // always UTF-8, so the mark selects nothing here.
        if (textencoding::startsWithUtf8Mark(data))
            data.remove(0, textencoding::kUtf8MarkBytes);
        IniLines ini;
        if (data.isEmpty())
            return ini;
        if (data.endsWith('\n'))
            data.chop(1);
        for (QByteArray line : data.split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            ini.m_lines << decodeLine(line);
        }
        return ini;
    }

    QByteArray toBytes() const
    {
        QByteArray out;
        for (const QString &line : m_lines) {
            out += line.toUtf8();
            out += '\n';
        }
        return out;
    }

    // The index of the line holding the key in our section. When a key
    // appears more than once (only a hand edit can do that), the last one
    // counts, as it would for a reader that takes the lines in order.
    std::optional<qsizetype> findKey(const QString &key) const
    {
        std::optional<qsizetype> found;
        bool inSection = false;
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            if (const auto section = sectionName(m_lines[i])) {
                inSection = section->compare(kSection, Qt::CaseInsensitive) == 0;
                continue;
            }
            if (inSection && keyOf(m_lines[i]).compare(key, Qt::CaseInsensitive) == 0)
                found = i;
        }
        return found;
    }

    QString valueAt(qsizetype index) const
    {
        const QString &line = m_lines[index];
        return decodeValue(QStringView(line).mid(line.indexOf(u'=') + 1));
    }

    // Replaces the key's value where it stands, keeping the key as it was
    // first written, or adds it at the end of our section.
    void set(const QString &key, const QString &value)
    {
        if (const auto index = findKey(key)) {
            const QString existingKey = keyOf(m_lines[*index]);
            m_lines[*index] = existingKey + u'=' + encodeValue(value);
            return;
        }
        const QString line = key + u'=' + encodeValue(value);
        std::optional<qsizetype> insertAfter;
        bool inSection = false;
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            if (const auto section = sectionName(m_lines[i])) {
                inSection = section->compare(kSection, Qt::CaseInsensitive) == 0;
                if (inSection)
                    insertAfter = i;
                continue;
            }
            if (inSection && !keyOf(m_lines[i]).isEmpty())
                insertAfter = i;
        }
        if (insertAfter) {
            m_lines.insert(*insertAfter + 1, line);
            return;
        }
        if (!m_lines.isEmpty() && !trimmedBlanks(m_lines.back()).isEmpty())
            m_lines << QString();
        m_lines << u'[' + kSection + u']' << line;
    }

private:
    static std::optional<QString> sectionName(const QString &line)
    {
        const QString t = trimmedBlanks(line);
        if (t.size() >= 2 && t.front() == u'[' && t.back() == u']')
            return trimmedBlanks(QStringView(t).mid(1, t.size() - 2));
        return std::nullopt;
    }

    // The key of a "key=value" line, or an empty text for any other line.
    static QString keyOf(const QString &line)
    {
        const QString t = trimmedBlanks(line);
        if (t.isEmpty() || t.front() == u';' || t.front() == u'#')
            return {};
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            return {};
        return trimmedBlanks(QStringView(line).left(eq));
    }

    QStringList m_lines;
};

void reportWriteFailure(const QString &key, const QString &reason)
{
    printReport(stderr, QStringLiteral("veldrana: could not save setting %1: %2\n").arg(key, reason));
    std::fflush(stderr);
}

// What the reader is told could not be kept, by key.
QString savedThing(const QString &key)
{
    if (key.compare(settingskeys::kChapterNo, Qt::CaseInsensitive) == 0)
        return QStringLiteral("Your progress");
    if (key.compare(settingskeys::kCharaName, Qt::CaseInsensitive) == 0)
        return QStringLiteral("The hero's name");
    return QStringLiteral("The reader settings");
}

SettingsStore::Failure failureOf(DurableWriteError::Kind kind)
{
    switch (kind) {
    case DurableWriteError::Kind::NoFolder:
        return SettingsStore::Failure::NoFolder;
    case DurableWriteError::Kind::Locked:
        return SettingsStore::Failure::Locked;
    case DurableWriteError::Kind::NoSpace:
        return SettingsStore::Failure::NoSpace;
    case DurableWriteError::Kind::NotAFile:
        return SettingsStore::Failure::NotAFile;
    case DurableWriteError::Kind::CannotWrite:
        break;
    }
    return SettingsStore::Failure::CannotWrite;
}

} // namespace

SettingsStore::SettingsStore(QString filePath)
    : m_filePath(std::move(filePath))
{
}

QString SettingsStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/mirvane/mirvane.ini");
}

// A read takes no lock: every write replaces the whole file by a rename, so
// a reader sees either the old file or the new one, never a mix.
QString SettingsStore::read(const QString &key, const QString &defaultValue) const
{
    if (!isValidKey(key))
        return defaultValue;
    const std::optional<QByteArray> bytes = readFile();
    if (!bytes)
        return defaultValue;
    const IniLines ini = IniLines::fromBytes(*bytes);
    const auto index = ini.findKey(key);
    return index ? ini.valueAt(*index) : defaultValue;
}

std::optional<QByteArray> SettingsStore::readFile() const
{
    QByteArray bytes;
    switch (readRegularFile(m_filePath, kLargestTextFileBytes, bytes)) {
    case FileOpening::Opened:
        return bytes;
    case FileOpening::CannotOpen:
        // A missing store gives the defaults. One that is there but cannot
        // be read gives them too, and the reader is told, so that progress
        // the file holds does not look lost; a write cannot replace it
        // either, since it reads the file first.
        if (const QString reason = unreadableReason(m_filePath); !reason.isEmpty()) {
            reportReadFailure(Failure::CannotRead,
                QStringLiteral("veldrana: the settings store %1 cannot be read: %2; reading goes on with the default "
                               "settings")
                    .arg(m_filePath, reason),
                QStringLiteral("The settings could not be read from %1: %2.\n\n"
                               "Reading goes on with the default settings, and nothing is saved while this lasts; "
                               "the file keeps what it holds. Make it readable again, and the next start reads it.")
                    .arg(m_filePath, reason));
        }
        return bytes;
    case FileOpening::Folder:
    case FileOpening::NotRegular:
    case FileOpening::TooLarge:
        break;
    }
    reportReadFailure(Failure::NotAFile,
        QStringLiteral("veldrana: the settings store %1 is no settings file: a folder, a named pipe, a device or a "
                       "file far too large")
            .arg(m_filePath),
        QStringLiteral("The settings could not be read from %1: it is no settings file (a folder, a named pipe, a "
                       "device or a file far too large).\n\n"
                       "Reading goes on with the default settings, and nothing is saved while this lasts. Remove "
                       "it, and the next save makes a new store.")
            .arg(m_filePath));
    return std::nullopt;
}

void SettingsStore::reportReadFailure(Failure kind, const QString &line, const QString &notice) const
{
    const unsigned bit = 1u << static_cast<unsigned>(kind);
    if ((m_readFailuresPrinted & bit) == 0) {
        m_readFailuresPrinted |= bit;
        printReport(stderr, line + u'\n');
        std::fflush(stderr);
    }
    tell(kind, notice);
}

void SettingsStore::clearLeftovers()
{
    clearDurableLeftovers(m_filePath, lockFilePath());
}

bool SettingsStore::write(const QString &key, const QString &value)
{
    if (!isValidKey(key)) {
        failed(Failure::InvalidKey, key, QStringLiteral("not a valid key"));
        return false;
    }
    const auto error = rewriteDurably(m_filePath, lockFilePath(), [&](const QByteArray &oldBytes) {
        IniLines ini = IniLines::fromBytes(oldBytes);
        ini.set(key, value);
        return ini.toBytes();
    });
    if (error) {
        const Failure kind = failureOf(error->kind);
        failed(kind, key, kind == Failure::NotAFile ? QStringLiteral("it is no settings file") : error->reason);
        return false;
    }
    return true;
}

QString SettingsStore::lockFilePath() const
{
    return m_filePath + QStringLiteral(".lock");
}

void SettingsStore::failed(Failure kind, const QString &key, const QString &reason)
{
    reportWriteFailure(key, reason);
    // Unlike the program's other faults, a failed write does not end the
    // program with the error report: the reader would lose the chapter being
    // read for want of a few bytes of settings, and the file still holds the
    // last good values. A failing disk fails every write of a save, and a
    // save comes with every chapter: one notice of each kind says enough.
    tell(kind,
        QStringLiteral("%1 could not be saved in %2: %3.\n\n"
                       "Nothing else is saved while this lasts. The file keeps what it held before and "
                       "reading goes on; every later save tries again, and what has not been saved when "
                       "the program ends is lost.")
            .arg(savedThing(key), m_filePath, reason));
}

void SettingsStore::tell(Failure kind, const QString &text) const
{
    const unsigned bit = 1u << static_cast<unsigned>(kind);
    if (!m_notice || (m_noticedKinds & bit) != 0)
        return;
    m_noticedKinds |= bit;
    m_notice(text);
}
