#include "tools/lsp/draftstory.h"

#include "story/scenariofile.h"
#include "story/textencoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>

namespace {

SavedEncoding encodingOnDisk(const QByteArray &bytes, bool exists, bool chapter)
{
    if (textencoding::startsWithUtf8Mark(bytes))
        return SavedEncoding::Utf8WithMark;
    // An editor keeps the encoding it opened the file in, and a chapter that
    // is valid UTF-8 beyond ASCII opens as UTF-8, though the reader reads it
    // as CP932 (the checker warns of that).
    if (chapter)
        return textencoding::isUnmarkedUtf8(bytes) ? SavedEncoding::Utf8 : SavedEncoding::Cp932;
    return !exists || textencoding::isValidUtf8(bytes) ? SavedEncoding::Utf8 : SavedEncoding::Cp932;
}

// One character, a surrogate pair taken whole, at position i of text.
qsizetype characterLength(const QString &text, qsizetype i)
{
    return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
}

} // namespace

SavedText savedText(const QString &text, const QString &pathOnDisk, bool chapter)
{
    QByteArray onDisk;
    QFile file(pathOnDisk);
    const bool exists = file.open(QIODevice::ReadOnly);
    if (exists)
        onDisk = file.readAll();
    const SavedEncoding encoding = encodingOnDisk(onDisk, exists, chapter);
    const bool crLf = exists ? onDisk.contains("\r\n") : chapter;

    QString body = text;
    // The editors keep a byte-order mark out of the text and save it again.
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = body.split(lineEnd);

    SavedText saved;
    if (encoding == SavedEncoding::Utf8WithMark)
        saved.bytes = textencoding::kUtf8Mark;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString &line = lines[n];
        if (n > 0)
            saved.bytes += crLf ? "\r\n" : "\n";
        if (encoding != SavedEncoding::Cp932) {
            saved.bytes += line.toUtf8();
            continue;
        }
        for (qsizetype i = 0; i < line.size();) {
            const qsizetype length = characterLength(line, i);
            const QString character = line.mid(i, length);
            const QByteArray encoded = encodeCp932(character);
            if (encoded == "?" && character != QLatin1String("?")) {
                saved.faults.push_back({ int(n) + 1, int(i), int(length),
                    QStringLiteral("the character \"%1\" (U+%2) has no CP932 form: saved as CP932 it becomes \"?\"; "
                                   "write another character, or save the file as UTF-8 with BOM")
                        .arg(character,
                            QString::number(character.toUcs4().value(0), 16).toUpper().rightJustified(4, u'0')) });
            }
            saved.bytes += encoded;
            i += length;
        }
    }
    return saved;
}

DraftStory::DraftStory(QString storyFolder)
    : m_storyFolder(std::move(storyFolder))
{
}

void DraftStory::setText(const QString &relativePath, const QString &text)
{
    m_texts[relativePath] = text;
}

void DraftStory::forget(const QString &relativePath)
{
    m_texts.erase(relativePath);
}

DraftStory::Result DraftStory::check() const
{
    Result result;
    QTemporaryDir draft;
    if (!draft.isValid())
        return result;
    const QDir story(m_storyFolder);
    const QDir copy(draft.path());

    // Each folder that holds an open text is made anew, with links to the
    // other entries; every other entry of the story is a link.
    QStringList foldersWithTexts;
    for (const auto &[path, text] : m_texts) {
        const QString folder = QFileInfo(path).path();
        if (folder != QLatin1String(".") && !foldersWithTexts.contains(folder))
            foldersWithTexts.push_back(folder);
    }
    const auto linkEntries = [&](const QString &folder) {
        const QDir from(story.filePath(folder));
        for (const QFileInfo &entry : from.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            const QString relative = folder == QLatin1String(".") ? entry.fileName() : folder + u'/' + entry.fileName();
            if (m_texts.count(relative) || foldersWithTexts.contains(relative))
                continue;
            QFile::link(entry.absoluteFilePath(), copy.filePath(relative));
        }
    };
    for (const QString &folder : foldersWithTexts)
        copy.mkpath(folder);
    linkEntries(QStringLiteral("."));
    for (const QString &folder : foldersWithTexts)
        linkEntries(folder);

    for (const auto &[path, text] : m_texts) {
        const bool chapter = QFileInfo(path).fileName() != QLatin1String("profile.txt");
        SavedText saved = savedText(text, story.filePath(path), chapter);
        QFile file(copy.filePath(path));
        if (file.open(QIODevice::WriteOnly))
            file.write(saved.bytes);
        result.encodingFaults[path] = std::move(saved.faults);
    }
    result.findings = StoryChecker(draft.path()).run();
    return result;
}
