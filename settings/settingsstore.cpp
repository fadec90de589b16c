#include "settings/settingsstore.h"

#include "platform/filelock.h"
#include "platform/regularfile.h"
#include "platform/scenariofile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The store is a small INI file of our own making rather than QSettings: we
// need every value back exactly as it was written (QSettings turns an
// unquoted "a, b" into a list and mangles keys it does not like), a write
// that is on the disk when it returns, and a reason to report when it is
// not. The format stays close enough to INI that a reader can edit it by
// hand: "[setting]" starts the section, "key=value" lines follow, and a
// value that is not a plain word is written in double quotes with escapes.

namespace {

const QString kSection = QStringLiteral("setting");

// A second copy of the program holds the lock only for the few milliseconds
// of one write, so a wait this long means that copy is stuck, not busy. A
// copy that has died holds no lock at all.
constexpr int kLockTimeoutMs = 10000;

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
        QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        const QString text = utf8.decode(line);
        return utf8.hasError() ? decodeCp932(line) : text;
    }

    static IniLines fromBytes(const QByteArray &bytes)
    {
        QByteArray data = bytes;
        if (data.startsWith("\xEF\xBB\xBF"))
            data.remove(0, 3);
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
    const QByteArray text = QStringLiteral("veldrana: could not save setting %1: %2").arg(key, reason).toUtf8();
    std::fprintf(stderr, "%s\n", text.constData());
    std::fflush(stderr);
}

// The name under which a new file, written in full, waits for the rename
// over the store. Only the holder of the lock uses it, so one name is enough.
QString unfinishedName(const QString &fileName)
{
    return fileName + QStringLiteral(".unfinished");
}

// The unfinished files that earlier versions of the program named after
// the store, six random letters after a dot. A name of letters all of one
// case is left alone, since a reader may well keep "mirvane.ini.backup";
// the writer's random names mix the cases but for a few in a hundred.
bool isEarlierUnfinishedName(const QString &name, const QString &fileName)
{
    if (name.size() != fileName.size() + 7 || !name.startsWith(fileName + u'.'))
        return false;
    bool upper = false;
    bool lower = false;
    for (QChar c : QStringView(name).mid(fileName.size() + 1)) {
        const char16_t u = c.unicode();
        upper = upper || (u >= u'A' && u <= u'Z');
        lower = lower || (u >= u'a' && u <= u'z');
        if (!(u >= u'A' && u <= u'Z') && !(u >= u'a' && u <= u'z'))
            return false;
    }
    return upper && lower;
}

// What a killed writer can leave beside the store: its unfinished file and,
// from earlier versions of the program, the removal lock with which they
// cleared a dead copy's lock. Only the lock's holder may write, so none of
// these can belong to a write still under way.
void removeLeftovers(const QString &folder, const QString &fileName)
{
    QDir dir(folder);
    const QStringList names = dir.entryList(
        QStringList { fileName + QStringLiteral(".*") }, QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &name : names) {
        if (name == unfinishedName(fileName) || name == fileName + QStringLiteral(".lock.rmlock")
            || isEarlierUnfinishedName(name, fileName))
            dir.remove(name);
    }
}

struct WriteError {
    SettingsStore::Failure kind { SettingsStore::Failure::CannotWrite };
    QString reason;
};

// The last system call's error; a full disk and a file size limit are the
// same thing to the reader, who can only free space.
WriteError systemError()
{
    const int error = errno;
    const bool noSpace = error == ENOSPC || error == EDQUOT || error == EFBIG;
    return { noSpace ? SettingsStore::Failure::NoSpace : SettingsStore::Failure::CannotWrite,
        QString::fromLocal8Bit(std::strerror(error)) };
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

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

// Replaces the store by a file holding bytes, so that a reader, a crash or
// a power cut sees either the old file or the new one. The new file is
// written without a name where the system allows it and given one,
// unfinishedName, only once it is complete and on the disk, then renamed
// over the store; elsewhere it is written under unfinishedName from the
// start. A writer killed before the rename leaves that file behind (the
// system has no way to put an unnamed file in the place of another), and
// the next start of the program, or the next write, removes it. Returns why
// it failed, if it did.
std::optional<WriteError> replaceFile(const QString &folder, const QString &fileName, const QByteArray &bytes)
{
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return systemError();
    const QByteArray finalName = QFile::encodeName(fileName);
    const QByteArray tempName = QFile::encodeName(unfinishedName(fileName));
    bool named = false;
    int fd = ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EACCES && errno != ENOSPC && errno != EROFS && errno != EDQUOT) {
        // The file system has no unnamed files.
        fd = ::openat(dirFd, tempName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
        named = true;
    }
    const auto fail = [&](WriteError error) -> std::optional<WriteError> {
        if (fd >= 0)
            ::close(fd);
        if (named)
            ::unlinkat(dirFd, tempName.constData(), 0);
        ::close(dirFd);
        return error;
    };
    if (fd < 0) {
        named = false;
        return fail(systemError());
    }
    // The store keeps the permissions it was given, as a reader may have
    // made it private.
    struct stat old { };
    if (::fstatat(dirFd, finalName.constData(), &old, 0) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    // Without fsync before the rename, a power cut could leave an empty
    // file under the store's name.
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0)
        return fail(systemError());
    if (!named) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        if (::linkat(AT_FDCWD, self.constData(), dirFd, tempName.constData(), AT_SYMLINK_FOLLOW) != 0)
            return fail(systemError());
        named = true;
    }
    if (::renameat(dirFd, tempName.constData(), dirFd, finalName.constData()) != 0)
        return fail(systemError());
    named = false;
    ::close(fd);
    fd = -1;
    // The rename is only durable once the folder's entry has reached the
    // disk too; without this, a power cut right after a write could bring
    // back the previous value.
    if (::fsync(dirFd) != 0)
        return fail(
            { SettingsStore::Failure::CannotWrite, QStringLiteral("could not sync the folder %1").arg(folder) });
    ::close(dirFd);
    return std::nullopt;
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
    case FileOpening::CannotOpen:
        // A store that is missing or unreadable gives the defaults; a write
        // finds out which it was.
        return bytes;
    case FileOpening::Folder:
    case FileOpening::NotRegular:
    case FileOpening::TooLarge:
        break;
    }
    const QByteArray text
        = QStringLiteral("veldrana: the settings store %1 is no settings file: a folder, a named pipe, a device or a "
                         "file far too large")
              .arg(m_filePath)
              .toUtf8();
    std::fprintf(stderr, "%s\n", text.constData());
    std::fflush(stderr);
    tell(Failure::NotAFile,
        QStringLiteral("The settings could not be read from %1: it is no settings file (a folder, a named pipe, a "
                       "device or a file far too large).\n\n"
                       "Reading goes on with the default settings, and nothing is saved while this lasts. Remove "
                       "it, and the next save makes a new store.")
            .arg(m_filePath));
    return std::nullopt;
}

void SettingsStore::clearLeftovers()
{
    const QFileInfo store(m_filePath);
    const QString folder = store.absolutePath();
    if (!QFileInfo::exists(QDir(folder).filePath(unfinishedName(store.fileName()))))
        return;
    // Only under the lock: the file of another copy's write in progress is
    // no leftover. That copy clears any older one itself.
    FileLock lock(m_filePath + QStringLiteral(".lock"));
    if (lock.lock(0) == FileLock::Result::Locked)
        removeLeftovers(folder, store.fileName());
}

bool SettingsStore::write(const QString &key, const QString &value)
{
    if (!isValidKey(key)) {
        failed(Failure::InvalidKey, key, QStringLiteral("not a valid key"));
        return false;
    }
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder)) {
        const QFileInfo blocking(folder);
        failed(Failure::NoFolder, key,
            blocking.exists() && !blocking.isDir()
                ? QStringLiteral("%1 is a file, where the folder should be").arg(folder)
                : QStringLiteral("could not create the folder %1").arg(folder));
        return false;
    }

    // The lock covers the whole read-modify-write, so that a second copy of
    // the program cannot write its key between our read and our rename and
    // then see it vanish.
    FileLock lock(m_filePath + QStringLiteral(".lock"));
    switch (lock.lock(kLockTimeoutMs)) {
    case FileLock::Result::Locked:
        break;
    case FileLock::Result::Busy:
        failed(Failure::Locked, key, QStringLiteral("the store is locked by another copy of the program"));
        return false;
    case FileLock::Result::CannotCreate:
        failed(Failure::CannotWrite, key,
            QStringLiteral("the lock file could not be created: %1").arg(lock.errorString()));
        return false;
    }
    const QString fileName = QFileInfo(m_filePath).fileName();
    removeLeftovers(folder, fileName);

    QByteArray oldBytes;
    switch (readRegularFile(m_filePath, kLargestTextFileBytes, oldBytes)) {
    case FileOpening::Opened:
        break;
    case FileOpening::CannotOpen:
        // Writing on from an unreadable file would throw away every other key.
        if (const int error = errno; QFileInfo::exists(m_filePath)) {
            failed(Failure::CannotWrite, key, QString::fromLocal8Bit(std::strerror(error)));
            return false;
        }
        break;
    case FileOpening::Folder:
    case FileOpening::NotRegular:
    case FileOpening::TooLarge:
        failed(Failure::NotAFile, key, QStringLiteral("it is no settings file"));
        return false;
    }
    IniLines ini = IniLines::fromBytes(oldBytes);
    ini.set(key, value);
    if (const auto error = replaceFile(folder, fileName, ini.toBytes())) {
        failed(error->kind, key, error->reason);
        return false;
    }
    return true;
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
