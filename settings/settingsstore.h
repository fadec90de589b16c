#pragma once

#include <functional>
#include <optional>
#include <QByteArray>
#include <QString>

// The per-user settings store: application "mirvane", section "setting",
// every value a text. A read gives the default for a missing key and never
// creates anything; a write reaches the disk before it returns, replacing the
// file atomically under a lock, so that neither a crash nor a second copy of
// the program running at once can lose or corrupt a key.
class SettingsStore {
public:
    // Why a write did not reach the disk, or the store could not be read.
    // The reader hears of each kind once; standard error hears of every
    // failed write. NotAFile: the store's name holds a folder, a named pipe,
    // a device or a file far too large to be a store, which is neither read
    // (a pipe would block the program, a device never ends) nor replaced.
    enum class Failure { InvalidKey, NoFolder, Locked, NoSpace, CannotWrite, NotAFile, CannotRead };
    // Shows the reader a text and returns at once, so that reading goes on.
    using Notice = std::function<void(const QString &text)>;

    // The store kept in the given file (tests pass a temporary one).
    explicit SettingsStore(QString filePath);

    // Where the user's store lives: $XDG_CONFIG_HOME/mirvane/mirvane.ini.
    static QString defaultFilePath();

    const QString &filePath() const { return m_filePath; }
    // The lock file beside the store that every writer of the store, and of
    // the files kept beside it, holds while it writes.
    QString lockFilePath() const;

    // A store that is not a file gives the default, after the notice.
    QString read(const QString &key, const QString &defaultValue) const;
    // Returns false, after saying why on standard error, when the write could
    // not reach the disk (a full disk, a read-only folder).
    bool write(const QString &key, const QString &value);

    // Removes what a copy of the program killed in the middle of a write
    // left beside the store, unless another copy is writing at this moment;
    // the program calls it at its start. Creates nothing.
    void clearLeftovers();

    // Tells the reader, once for each kind of failure over the store's life,
    // what could not be saved and why. A failed write leaves the file as it
    // was, and every later write tries again.
    void setFailureNotice(Notice notice) { m_notice = std::move(notice); }

private:
    void failed(Failure kind, const QString &key, const QString &reason);
    // Tells the reader of a kind of failure, once over the store's life.
    void tell(Failure kind, const QString &text) const;
    // A store that cannot be read: the line on standard error once, and
    // the notice once for each kind.
    void reportReadFailure(Failure kind, const QString &line, const QString &notice) const;
    // The store's bytes, empty when there is no file yet; nothing, after the
    // notice, when the name holds no file that can be a store.
    std::optional<QByteArray> readFile() const;

    QString m_filePath;
    Notice m_notice;
    mutable unsigned m_noticedKinds { 0 }; // one bit for each Failure told, by a read too
    mutable unsigned m_readFailuresPrinted { 0 }; // the same, for the lines on standard error
};

// The keys of the store.
namespace settingskeys {
inline const QString kChapterNo = QStringLiteral("Chapter_no");
inline const QString kCharaName = QStringLiteral("Chara_nm");
inline const QString kMessageSpeed = QStringLiteral("Message_speed");
inline const QString kMessageType = QStringLiteral("Message_type");
inline const QString kMessageTimer = QStringLiteral("Message_timer");
inline const QString kSoundUse = QStringLiteral("Sound_use");
// The zoom of the reading window that the reader last asked for with --zoom.
inline const QString kWindowZoom = QStringLiteral("Window_zoom");
} // namespace settingskeys
