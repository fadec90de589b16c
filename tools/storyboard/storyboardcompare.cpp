/*
 * Compares two storyboard folders and writes changes.html, with the pictures it needs, into the
 * newer one. Both transcripts are read into lists of stops, the stops are paired by their text,
 * and the pictures of each matched pair are then compared pixel by pixel. Pairs alike in text and
 * picture are dropped; what remains is counted and laid out as one HTML page. The page comes last
 * because its heading states the final counts. Failures travel back as text in the result or
 * through a pointer, not as exceptions.
 */
#include "tools/storyboard/storyboardcompare.h"

#include "media/picture.h"
#include "os/regularfile.h"
#include "story/runtimeerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// Used both as a folder under the new storyboard and as the start of the image names in
// changes.html. The page lies in that storyboard's folder, so the same relative name serves the
// disk and the browser.
const QString kChangesFolder = QStringLiteral("changes");

// The colour that marks a changed pixel, and how much of the new picture
// shows through elsewhere: enough to see where on the window a change is.
const QRgb kMark = qRgb(255, 0, 0);
constexpr int kFadePercent = 35;

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// False on a failed open, a short write or a failed commit. QSaveFile puts the file in place only
// at commit(), so a write that fails halfway leaves an earlier file of that name as it was.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Counts the pixels in which two pictures differ and draws them marked on a
// faded copy of the new one. Pictures of different sizes differ throughout.
qint64 markChanges(const QImage &before, const QImage &after, QImage *marked)
{
    // In one common 32-bit format a pixel is a single QRgb in both pictures, whatever formats the
    // files were stored in.
    const QImage a = before.convertToFormat(QImage::Format_RGB32);
    const QImage b = after.convertToFormat(QImage::Format_RGB32);
    *marked = b;
    // A missing picture arrives here as a null image of size 0x0, so it differs in size from any
    // real one. The answer -1 is no count: callers test for nonzero to see a change and for
    // negative to name the size as its cause.
    if (a.size() != b.size()) {
        marked->fill(kMark);
        return -1;
    }
    qint64 count = 0;
    for (int y = 0; y < b.height(); ++y) {
        const auto *oldLine = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        // The marked picture starts as a copy of the new one, so this line still holds the new
        // pixels. Each must be compared before it is overwritten, and scanLine() detaches the
        // copy, leaving b as it was.
        auto *line = reinterpret_cast<QRgb *>(marked->scanLine(y));
        for (int x = 0; x < b.width(); ++x) {
            if (oldLine[x] != line[x]) {
                line[x] = kMark;
                ++count;
                continue;
            }
            // Moves a channel towards white, keeping 35 percent of its distance from 255. Black,
            // 0, becomes 255 - 8925 / 100 = 166 in whole numbers; 255 stays 255.
            const auto fade = [](int channel) { return 255 - (255 - channel) * kFadePercent / 100; };
            line[x] = qRgb(fade(qRed(line[x])), fade(qGreen(line[x])), fade(qBlue(line[x])));
        }
    }
    return count;
}

// The words are also the CSS classes of the page's sections; kStyle has a rule for each, so a word
// changed here must be changed there too.
QString kindName(StopChange::Kind kind)
{
    switch (kind) {
    case StopChange::Kind::Changed:
        return QStringLiteral("changed");
    case StopChange::Kind::Added:
        return QStringLiteral("added");
    case StopChange::Kind::Removed:
        return QStringLiteral("removed");
    }
    return {};
}

// Returns finished HTML that figure() inserts as it stands, so the transcript's strings have to be
// escaped here. The four values go into one arg() call, which fills the places in a single pass: a
// file name containing "%3" is not taken for a place.
QString stopText(const RecordedStop &stop)
{
    QString text
        = QStringLiteral("<div class=\"where\">#%1 · %2:%3 · %4</div>")
              .arg(QString::number(stop.number), escaped(stop.file), QString::number(stop.line), escaped(stop.kind));
    if (!stop.speaker.isEmpty())
        text += QStringLiteral("<div class=\"speaker\">") + escaped(stop.speaker) + QStringLiteral("</div>");
    // The line breaks survive in the browser because the style gives this class white-space:
    // pre-wrap.
    text += QStringLiteral("<div class=\"lines\">") + escaped(stop.lines.join(u'\n')) + QStringLiteral("</div>");
    return text;
}

// A figure with no picture stands for a stop whose picture is missing.
QString figure(const QString &title, const QString &image, const QString &text)
{
    // The title and image name are escaped here, but the text must already be HTML, as stopText()
    // makes it.
    if (image.isEmpty())
        return QStringLiteral("<figure><div class=\"label\">%1</div><div class=\"missing\">picture missing</div>%2"
                              "</figure>")
            .arg(escaped(title), text);
    return QStringLiteral("<figure><div class=\"label\">%1</div><img src=\"%2\" alt=\"%1\">%3</figure>")
        .arg(escaped(title), escaped(image), text);
}

// The bytes of a stop's picture, or nothing when the transcript's name for
// it leaves the storyboard's folder (an absolute name, "..", or a link that
// points elsewhere) or names no regular file of a picture's size. A
// transcript is the author's file, but one that names /etc/passwd must not
// have it copied beside changes.html.
std::optional<QByteArray> stopPicture(const QDir &folder, const QString &name)
{
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.contains(QChar(u'\0')))
        return std::nullopt;
    // Cleaning folds inner steps first, so looking at the start is enough: "a/../../b.png" becomes
    // "../b.png" and is refused, while "a/../b.png" becomes "b.png" and passes.
    const QString cleaned = QDir::cleanPath(name);
    if (cleaned == QStringLiteral("..") || cleaned.startsWith(QStringLiteral("../")))
        return std::nullopt;
    // Canonical paths have their links resolved, which the test on the name alone cannot do. They
    // are empty for something that does not exist, so a missing picture fails the comparison below
    // and counts as nothing.
    const QString root = folder.canonicalPath();
    const QString target = QFileInfo(folder.filePath(cleaned)).canonicalFilePath();
    // The closing slash keeps a neighbour out: without it, /x/board would also match
    // /x/board2/a.png. The root folder already ends in one.
    const QString inside = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (root.isEmpty() || !target.startsWith(inside))
        return std::nullopt;
    try {
        return readPictureFileBytes(target);
    } catch (const RuntimeError &) {
        // A picture that cannot be read is treated like a missing one, so a single bad file does
        // not end the comparison.
        return std::nullopt;
    }
}

// The class names are those written by figure(), stopText() and changesPage(); the coloured left
// border tells the three kinds of section apart.
const char kStyle[] = R"(
body { font-family: sans-serif; margin: 16px; background: #f4f4f4; color: #222; }
h1 { font-size: 20px; margin: 0 0 4px; }
h2 { font-size: 15px; margin: 0 0 8px; }
.summary { margin: 0 0 16px; color: #555; }
section { margin: 0 0 16px; padding: 8px; background: #fff; border: 1px solid #ccc; border-radius: 4px; }
section.added { border-left: 6px solid #2a2; }
section.removed { border-left: 6px solid #888; }
section.changed { border-left: 6px solid #d00; }
.row { display: flex; gap: 12px; flex-wrap: wrap; }
figure { margin: 0; flex: 1 1 300px; max-width: 620px; }
figure img { display: block; width: 100%; height: auto; image-rendering: pixelated; border: 1px solid #ddd; }
.label { font-size: 12px; color: #555; margin-bottom: 4px; }
.where { color: #555; font-size: 12px; margin-top: 4px; }
.speaker { font-weight: bold; font-size: 13px; }
.lines { white-space: pre-wrap; font-size: 13px; }
.missing { padding: 24px; text-align: center; color: #a00; background: #fee; border: 1px solid #ddd; }
)";

// Relies on what matchStops() fills in: an added stop has only after, a removed one only before, a
// changed one both. New pictures are shown under their transcript names, which are relative to the
// folder the page lies in; old ones come from the copies.
QByteArray changesPage(const StoryboardComparison &comparison, const QString &oldFolder)
{
    QString html = QStringLiteral("<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
                                  "<title>Storyboard changes</title><style>")
        + QString::fromUtf8(kStyle) + QStringLiteral("</style></head><body>\n");
    html += QStringLiteral("<h1>Storyboard changes</h1><p class=\"summary\">%1, against %2</p>\n")
                .arg(escaped(comparison.summary()), escaped(oldFolder));
    if (!comparison.hasChanges())
        html += QStringLiteral("<p>Every stop is as it was.</p>\n");
    for (const StopChange &change : comparison.changes) {
        const QString kind = kindName(change.kind);
        html += QStringLiteral("<section class=\"%1\">").arg(kind);
        if (change.kind == StopChange::Kind::Added) {
            html += QStringLiteral("<h2>Added: stop %1</h2><div class=\"row\">").arg(change.after->number);
            html += figure(QStringLiteral("new"), change.after->image, stopText(*change.after));
        } else if (change.kind == StopChange::Kind::Removed) {
            html += QStringLiteral("<h2>Removed: old stop %1</h2><div class=\"row\">").arg(change.before->number);
            html += figure(QStringLiteral("old"), change.oldImage, stopText(*change.before));
        } else {
            // The reasons for the heading, such as "text, 120 pixels". The missing old picture is
            // asked about first, since its comparison also yields -1 and would otherwise be put
            // down to the picture's size.
            QStringList what;
            if (change.textChanged)
                what << QStringLiteral("text");
            if (change.oldImage.isEmpty())
                what << QStringLiteral("old picture missing");
            else if (change.changedPixels != 0)
                what << (change.changedPixels < 0 ? QStringLiteral("picture size")
                                                  : QStringLiteral("%1 pixels").arg(change.changedPixels));
            html += QStringLiteral("<h2>Changed: stop %1 (old stop %2): %3</h2><div class=\"row\">")
                        .arg(change.after->number)
                        .arg(change.before->number)
                        .arg(escaped(what.join(QStringLiteral(", "))));
            html += figure(QStringLiteral("old"), change.oldImage, stopText(*change.before));
            html += figure(QStringLiteral("new"), change.after->image, stopText(*change.after));
            html += figure(QStringLiteral("changed pixels in red"), change.markedImage, QString());
        }
        html += QStringLiteral("</div></section>\n");
    }
    html += QStringLiteral("</body></html>\n");
    return html.toUtf8();
}

} // namespace

// The part of a stop that is matched and compared. Number, file, line and image are left out, so a
// stop that only moved down its file or was renumbered has the same text as before.
StopText RecordedStop::text() const
{
    return { chapter, kind, speaker, lines };
}

QString RecordedStop::identity() const
{
    return text().identity();
}

QString StoryboardComparison::summary() const
{
    return QStringLiteral("%1 changed, %2 added, %3 removed").arg(changed).arg(added).arg(removed);
}

// Gives all the stops or none: on failure the problem is filled in and nothing is returned. An
// empty transcript is no failure and gives an empty list.
std::optional<std::vector<RecordedStop>> readTranscript(const QString &folder, QString *problem)
{
    const QString path = QDir(folder).filePath(QStringLiteral("transcript.jsonl"));
    QByteArray bytes;
    switch (readRegularFile(path, kLargestTextFileBytes, bytes)) {
    case FileOpening::Opened:
        break;
    case FileOpening::CannotOpen:
    case FileOpening::Folder:
        *problem = QStringLiteral("%1 holds no storyboard (no transcript.jsonl)").arg(folder);
        return std::nullopt;
    case FileOpening::NotRegular:
        *problem = QStringLiteral("%1 holds no storyboard (transcript.jsonl is not a regular file)").arg(folder);
        return std::nullopt;
    case FileOpening::TooLarge:
        *problem = QStringLiteral("%1 holds no storyboard (transcript.jsonl is too large for one)").arg(folder);
        return std::nullopt;
    }
    std::vector<RecordedStop> stops;
    int lineNumber = 0;
    for (const QByteArray &rawLine : bytes.split('\n')) {
        // Trimming also removes the carriage return of a CRLF file, and the empty piece after the
        // last newline is skipped below.
        const QByteArray line = rawLine.trimmed();
        // Counted before blank lines are skipped, so the number in a parse message is the line's
        // place in the file.
        ++lineNumber;
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        // One line that does not parse refuses the whole transcript, including a last line cut
        // short. A line of valid JSON that is no object gives an empty record and is passed over
        // for want of a "stop".
        const QJsonObject record = QJsonDocument::fromJson(line, &error).object();
        if (error.error != QJsonParseError::NoError) {
            *problem = QStringLiteral("%1:%2: %3").arg(path).arg(lineNumber).arg(error.errorString());
            return std::nullopt;
        }
        // The record of a run-time error ends a transcript; it is no stop.
        if (!record.contains(QStringLiteral("stop")))
            continue;
        RecordedStop stop;
        // A field that is absent or of another type becomes 0 or an empty string, without an
        // error.
        stop.number = record.value(QStringLiteral("stop")).toInt();
        stop.chapter = record.value(QStringLiteral("chapter")).toInt();
        stop.file = record.value(QStringLiteral("file")).toString();
        stop.line = record.value(QStringLiteral("line")).toInt();
        stop.kind = record.value(QStringLiteral("kind")).toString();
        stop.speaker = record.value(QStringLiteral("speaker")).toString();
        for (const QJsonValue &value : record.value(QStringLiteral("lines")).toArray())
            stop.lines << value.toString();
        stop.image = record.value(QStringLiteral("image")).toString();
        stops.push_back(std::move(stop));
    }
    return stops;
}

// The texts are gathered in the order of the stops, so the indexes in each pair fit the two lists
// given. Matched pairs come back as Changed even when their texts are equal; the caller must
// compare the pictures and drop the equal ones.
std::vector<StopChange> matchStops(const std::vector<RecordedStop> &before, const std::vector<RecordedStop> &after)
{
    std::vector<StopText> oldTexts;
    std::vector<StopText> newTexts;
    for (const RecordedStop &stop : before)
        oldTexts.push_back(stop.text());
    for (const RecordedStop &stop : after)
        newTexts.push_back(stop.text());
    std::vector<StopChange> changes;
    for (const StopPair &pair : pairStops(oldTexts, newTexts)) {
        StopChange change;
        switch (pair.kind) {
        case StopPair::Kind::Same:
        case StopPair::Kind::Changed:
            // A matched pair is listed for its pictures to be compared; it
            // stays out of the result when they are the same.
            change.kind = StopChange::Kind::Changed;
            change.before = before[pair.before];
            change.after = after[pair.after];
            change.textChanged = pair.kind == StopPair::Kind::Changed;
            break;
        case StopPair::Kind::Added:
            change.kind = StopChange::Kind::Added;
            change.after = after[pair.after];
            break;
        case StopPair::Kind::Removed:
            change.kind = StopChange::Kind::Removed;
            change.before = before[pair.before];
            break;
        }
        changes.push_back(std::move(change));
    }
    return changes;
}

// For two storyboards that are both already written. A caller about to write the new one reads the
// old transcript itself beforehand and uses the other overload.
StoryboardComparison compareStoryboards(const QString &oldFolder, const QString &newFolder)
{
    StoryboardComparison comparison;
    const std::optional<std::vector<RecordedStop>> before = readTranscript(oldFolder, &comparison.failure);
    if (!before)
        return comparison;
    return compareStoryboards(oldFolder, *before, newFolder);
}

// The old folder is still needed although its stops are given, because its pictures are read from
// there. A picture that cannot be written sets the failure but does not stop the loop, and the
// page is still attempted.
StoryboardComparison compareStoryboards(
    const QString &oldFolder, const std::vector<RecordedStop> &before, const QString &newFolder)
{
    StoryboardComparison comparison;
    const std::optional<std::vector<RecordedStop>> after = readTranscript(newFolder, &comparison.failure);
    if (!after)
        return comparison;

    const QDir oldDir(oldFolder);
    const QDir newDir(newFolder);
    QDir changesDir(newDir.filePath(kChangesFolder));
    // Pictures of an earlier comparison would otherwise linger. Only the
    // names this comparison gives its pictures are removed; any other file
    // in the folder is the user's.
    static const QRegularExpression ownPicture(QStringLiteral("^(old|marked)-[0-9]{4,}\\.png$"));
    // The pattern has to follow the names made further down: old-0012.png is removed, old-12.png
    // stays. QDir::System lists broken links as well. A folder not yet made simply lists nothing,
    // so this can precede mkpath().
    for (const QString &name : changesDir.entryList(QDir::Files | QDir::System)) {
        if (ownPicture.match(name).hasMatch())
            changesDir.remove(name);
    }
    if (!newDir.mkpath(kChangesFolder)) {
        comparison.failure = QStringLiteral("cannot make the folder %1").arg(changesDir.path());
        return comparison;
    }
    const auto picture
        = [](const std::optional<QByteArray> &bytes) { return bytes ? QImage::fromData(*bytes) : QImage(); };
    // The old picture as read once, copied beside changes.html; no name when
    // it is missing.
    const auto copyOld = [&](const RecordedStop &stop, const std::optional<QByteArray> &bytes) {
        if (!bytes)
            return QString();
        // Named by the old stop's number, while marked pictures take the new stop's. Old stop 12
        // matched with new stop 14 gives old-0012.png and marked-0014.png.
        const QString name = kChangesFolder + QStringLiteral("/old-%1.png").arg(stop.number, 4, 10, QLatin1Char('0'));
        if (!writeFile(newDir.filePath(name), *bytes))
            comparison.failure = QStringLiteral("cannot write %1").arg(newDir.filePath(name));
        return name;
    };

    for (StopChange change : matchStops(before, *after)) {
        if (change.kind == StopChange::Kind::Changed) {
            const std::optional<QByteArray> oldBytes = stopPicture(oldDir, change.before->image);
            QImage marked;
            change.changedPixels
                = markChanges(picture(oldBytes), picture(stopPicture(newDir, change.after->image)), &marked);
            // Leaves before anything is written or counted, so an unchanged pair adds no files and
            // the counts agree with the list.
            if (!change.textChanged && change.changedPixels == 0)
                continue;
            change.markedImage
                = kChangesFolder + QStringLiteral("/marked-%1.png").arg(change.after->number, 4, 10, QLatin1Char('0'));
            if (!marked.save(newDir.filePath(change.markedImage), "PNG"))
                comparison.failure = QStringLiteral("cannot write %1").arg(newDir.filePath(change.markedImage));
            change.oldImage = copyOld(*change.before, oldBytes);
            ++comparison.changed;
        } else if (change.kind == StopChange::Kind::Removed) {
            change.oldImage = copyOld(*change.before, stopPicture(oldDir, change.before->image));
            ++comparison.removed;
        } else {
            ++comparison.added;
        }
        comparison.changes.push_back(std::move(change));
    }
    const QString page = newDir.filePath(QStringLiteral("changes.html"));
    // A failure noted earlier is kept, since the page's own would hide it.
    if (!writeFile(page, changesPage(comparison, oldDir.absolutePath())) && comparison.failure.isEmpty())
        comparison.failure = QStringLiteral("cannot write %1").arg(page);
    return comparison;
}
