#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <QByteArray>
#include <QString>
#include <vector>

// Which messages of a story the reader has read, and where in each chapter
// the reader last stopped, kept beside the story's settings store
// (mirvane.ini has mirvane.readmarks beside it) and written as the store
// is: every change is on the disk before the program goes on, the file is
// replaced atomically under the store's lock, and a kill at any moment
// leaves the old file or the new one.
//
// A message is known by its key: its chapter and its text as the story
// writes it (the speaker and the lines, before the hero's name is put in),
// so that lines edited or inserted elsewhere keep every other mark, and an
// edited message counts as unread. The file holds one key for each message
// read, however often it was read: it grows with the story, not with the
// time spent reading it.
class ReadMarks {
public:
    using Key = uint64_t;
    using Notice = std::function<void(const QString &text)>;

    // Where the reader stopped in a chapter: the waiting message's line and
    // key, so that an edit of the chapter can be noticed.
    struct Place {
        int line { 0 };
        Key message { 0 };
        bool operator==(const Place &) const = default;
    };

    static constexpr int kChapters = 6;

    // The marks file kept beside a settings store.
    static QString filePathFor(const QString &storeFilePath);
    // The key of a message of a chapter: body is what follows the balloon's
    // digit and its comma, as written.
    static Key keyOf(int chapter, QStringView body);

    ReadMarks(QString filePath, QString lockFilePath);

    const QString &filePath() const { return m_filePath; }
    // Tells the reader of a damaged file set aside and of a failed write,
    // once for each over the marks' life.
    void setFailureNotice(Notice notice) { m_notice = std::move(notice); }

    // Reads the file. A damaged one is moved aside (its name with
    // ".damaged" added), the reader is told, and reading goes on with no
    // marks.
    void load();

    bool isRead(Key key) const;
    size_t count() const { return m_content.keys.size(); }
    // Marks a message read; writes only when it was not.
    void markRead(Key key);
    // A waiting message reached in a chapter: marked read and kept as the
    // place where the reader is, in one write, so that the place outlasts a
    // program that ends without closing its windows.
    void markReadAt(int chapter, Place place);

    std::optional<Place> place(int chapter) const;
    void rememberPlace(int chapter, Place place);
    void forgetPlace(int chapter);

    // The file's bytes for the given marks, and the marks back from bytes
    // (nothing when they are damaged). Public for the tests and the
    // benchmark.
    struct Content {
        std::vector<Key> keys; // ascending, no key twice
        std::array<std::optional<Place>, kChapters> places {};
    };
    static QByteArray toBytes(const Content &content);
    static std::optional<Content> fromBytes(const QByteArray &bytes);

private:
    enum class Told : unsigned { Damaged = 1, WriteFailed = 2 };

    // Writes the marks, merged with what another copy of the program may
    // have written meanwhile; a place changed here wins for its chapter.
    void save(std::optional<int> changedPlace);
    // Keeps a damaged file's bytes under the name of the damaged copy.
    void setAside(const QByteArray &bytes);
    void tell(Told what, const QString &text);
    // Adds the key to the marks held; false when it was there.
    bool insertKey(Key key);
    // Holds the place for the chapter; false when it is no place to hold
    // or the one held already.
    bool setPlace(int chapter, Place place);

    QString m_filePath;
    QString m_lockFilePath;
    Notice m_notice;
    unsigned m_told { 0 };
    Content m_content;
};
