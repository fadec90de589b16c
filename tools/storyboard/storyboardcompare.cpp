#include "tools/storyboard/storyboardcompare.h"

#include "platform/picture.h"
#include "platform/regularfile.h"
#include "platform/runtimeerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

const QString kChangesFolder = QStringLiteral("changes");

// The colour that marks a changed pixel, and how much of the new picture
// shows through elsewhere: enough to see where on the window a change is.
const QRgb kMark = qRgb(255, 0, 0);
constexpr int kFadePercent = 35;

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Counts the pixels in which two pictures differ and draws them marked on a
// faded copy of the new one. Pictures of different sizes differ throughout.
qint64 markChanges(const QImage &before, const QImage &after, QImage *marked)
{
    const QImage a = before.convertToFormat(QImage::Format_RGB32);
    const QImage b = after.convertToFormat(QImage::Format_RGB32);
    *marked = b;
    if (a.size() != b.size()) {
        marked->fill(kMark);
        return -1;
    }
    qint64 count = 0;
    for (int y = 0; y < b.height(); ++y) {
        const auto *oldLine = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        auto *line = reinterpret_cast<QRgb *>(marked->scanLine(y));
        for (int x = 0; x < b.width(); ++x) {
            if (oldLine[x] != line[x]) {
                line[x] = kMark;
                ++count;
                continue;
            }
            const auto fade = [](int channel) { return 255 - (255 - channel) * kFadePercent / 100; };
            line[x] = qRgb(fade(qRed(line[x])), fade(qGreen(line[x])), fade(qBlue(line[x])));
        }
    }
    return count;
}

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

QString stopText(const RecordedStop &stop)
{
    QString text
        = QStringLiteral("<div class=\"where\">#%1 · %2:%3 · %4</div>")
              .arg(QString::number(stop.number), escaped(stop.file), QString::number(stop.line), escaped(stop.kind));
    if (!stop.speaker.isEmpty())
        text += QStringLiteral("<div class=\"speaker\">") + escaped(stop.speaker) + QStringLiteral("</div>");
    text += QStringLiteral("<div class=\"lines\">") + escaped(stop.lines.join(u'\n')) + QStringLiteral("</div>");
    return text;
}

// A figure with no picture stands for a stop whose picture is missing.
QString figure(const QString &title, const QString &image, const QString &text)
{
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
    const QString cleaned = QDir::cleanPath(name);
    if (cleaned == QStringLiteral("..") || cleaned.startsWith(QStringLiteral("../")))
        return std::nullopt;
    const QString root = folder.canonicalPath();
    const QString target = QFileInfo(folder.filePath(cleaned)).canonicalFilePath();
    const QString inside = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (root.isEmpty() || !target.startsWith(inside))
        return std::nullopt;
    try {
        return readPictureFileBytes(target);
    } catch (const RuntimeError &) {
        return std::nullopt;
    }
}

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

// How alike two stops' texts are, 0 to 1: the length of their longest
// common run of characters, not necessarily adjacent, over the longer text.
double likeness(const RecordedStop &a, const RecordedStop &b)
{
    if (a.kind != b.kind)
        return 0;
    const QString x = a.speaker + QLatin1Char('\n') + a.lines.join(QLatin1Char('\n'));
    const QString y = b.speaker + QLatin1Char('\n') + b.lines.join(QLatin1Char('\n'));
    std::vector<int> row(size_t(y.size()) + 1, 0);
    for (qsizetype i = 0; i < x.size(); ++i) {
        int diagonal = 0;
        for (qsizetype j = 0; j < y.size(); ++j) {
            const int above = row[size_t(j) + 1];
            row[size_t(j) + 1] = x[i] == y[j] ? diagonal + 1 : std::max(above, row[size_t(j)]);
            diagonal = above;
        }
    }
    return double(row.back()) / double(std::max(x.size(), y.size()));
}

// Pairs, in order, the old and new stops of one gap between matches that
// are at least half alike, the pairing that is most alike in all. A gap
// too large for that (a chapter rewritten) is paired in plain order.
std::vector<std::pair<size_t, size_t>> pairAlike(const std::vector<RecordedStop> &before,
    const std::vector<size_t> &removed, const std::vector<RecordedStop> &after, const std::vector<size_t> &added)
{
    constexpr size_t kLargestGap = 4096;
    constexpr double kAlike = 0.5;
    const size_t a = removed.size();
    const size_t b = added.size();
    std::vector<std::pair<size_t, size_t>> pairs;
    if (a * b > kLargestGap) {
        for (size_t k = 0; k < std::min(a, b); ++k)
            pairs.emplace_back(removed[k], added[k]);
        return pairs;
    }
    std::vector<double> alike(a * b);
    for (size_t i = 0; i < a; ++i)
        for (size_t j = 0; j < b; ++j)
            alike[i * b + j] = likeness(before[removed[i]], after[added[j]]);
    // best[i][j]: the most likeness the stops from i and j on can pair up.
    std::vector<double> best((a + 1) * (b + 1), 0);
    const auto at = [&best, b](size_t i, size_t j) -> double & { return best[i * (b + 1) + j]; };
    for (size_t i = a; i-- > 0;)
        for (size_t j = b; j-- > 0;) {
            const double paired = alike[i * b + j] >= kAlike ? alike[i * b + j] + at(i + 1, j + 1) : 0;
            at(i, j) = std::max({ paired, at(i + 1, j), at(i, j + 1) });
        }
    size_t i = 0;
    size_t j = 0;
    while (i < a && j < b) {
        if (alike[i * b + j] >= kAlike && at(i, j) == alike[i * b + j] + at(i + 1, j + 1)) {
            pairs.emplace_back(removed[i++], added[j++]);
        } else if (at(i, j) == at(i + 1, j)) {
            ++i;
        } else {
            ++j;
        }
    }
    return pairs;
}

} // namespace

QString RecordedStop::identity() const
{
    return QString::number(chapter) + QLatin1Char('\x1f') + kind + QLatin1Char('\x1f') + speaker + QLatin1Char('\x1f')
        + lines.join(QLatin1Char('\x1e'));
}

QString StoryboardComparison::summary() const
{
    return QStringLiteral("%1 changed, %2 added, %3 removed").arg(changed).arg(added).arg(removed);
}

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
        const QByteArray line = rawLine.trimmed();
        ++lineNumber;
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonObject record = QJsonDocument::fromJson(line, &error).object();
        if (error.error != QJsonParseError::NoError) {
            *problem = QStringLiteral("%1:%2: %3").arg(path).arg(lineNumber).arg(error.errorString());
            return std::nullopt;
        }
        // The record of a run-time error ends a transcript; it is no stop.
        if (!record.contains(QStringLiteral("stop")))
            continue;
        RecordedStop stop;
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

std::vector<StopChange> matchStops(const std::vector<RecordedStop> &before, const std::vector<RecordedStop> &after)
{
    // The table of common subsequence lengths from each pair of positions to
    // the ends; a story of a few thousand stops keeps it to a few megabytes.
    const size_t n = before.size();
    const size_t m = after.size();
    // Each stop's identity once, not once for every cell of the table.
    std::vector<QString> oldIds;
    std::vector<QString> newIds;
    for (const RecordedStop &stop : before)
        oldIds.push_back(stop.identity());
    for (const RecordedStop &stop : after)
        newIds.push_back(stop.identity());
    std::vector<int> table((n + 1) * (m + 1), 0);
    const auto at = [&table, m](size_t i, size_t j) -> int & { return table[i * (m + 1) + j]; };
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            at(i, j) = oldIds[i] == newIds[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));

    std::vector<StopChange> changes;
    const auto note = [&changes](StopChange::Kind kind, std::optional<RecordedStop> was, std::optional<RecordedStop> is,
                          bool textChanged) {
        StopChange change;
        change.kind = kind;
        change.before = std::move(was);
        change.after = std::move(is);
        change.textChanged = textChanged;
        changes.push_back(std::move(change));
    };
    std::vector<size_t> removed;
    std::vector<size_t> added;
    // The stops left between two matches: those most alike, in order, are
    // the same stops with their text changed; the rest came or went.
    const auto flush = [&] {
        const std::vector<std::pair<size_t, size_t>> pairs = pairAlike(before, removed, after, added);
        size_t r = 0;
        size_t a = 0;
        for (const auto &[oldIndex, newIndex] : pairs) {
            for (; removed[r] != oldIndex; ++r)
                note(StopChange::Kind::Removed, before[removed[r]], std::nullopt, false);
            for (; added[a] != newIndex; ++a)
                note(StopChange::Kind::Added, std::nullopt, after[added[a]], false);
            note(StopChange::Kind::Changed, before[oldIndex], after[newIndex], true);
            ++r;
            ++a;
        }
        for (; r < removed.size(); ++r)
            note(StopChange::Kind::Removed, before[removed[r]], std::nullopt, false);
        for (; a < added.size(); ++a)
            note(StopChange::Kind::Added, std::nullopt, after[added[a]], false);
        removed.clear();
        added.clear();
    };
    size_t i = 0;
    size_t j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && oldIds[i] == newIds[j]) {
            flush();
            // A matched pair is listed for its pictures to be compared; it
            // stays out of the result when they are the same.
            note(StopChange::Kind::Changed, before[i], after[j], false);
            ++i;
            ++j;
        } else if (j == m || (i < n && at(i + 1, j) >= at(i, j + 1))) {
            removed.push_back(i++);
        } else {
            added.push_back(j++);
        }
    }
    flush();
    return changes;
}

StoryboardComparison compareStoryboards(const QString &oldFolder, const QString &newFolder)
{
    StoryboardComparison comparison;
    const std::optional<std::vector<RecordedStop>> before = readTranscript(oldFolder, &comparison.failure);
    if (!before)
        return comparison;
    return compareStoryboards(oldFolder, *before, newFolder);
}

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
    // Pictures of an earlier comparison would otherwise linger.
    changesDir.removeRecursively();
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
    if (!writeFile(page, changesPage(comparison, oldDir.absolutePath())) && comparison.failure.isEmpty())
        comparison.failure = QStringLiteral("cannot write %1").arg(page);
    return comparison;
}
