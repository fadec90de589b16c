#include "tools/storyboard/contactsheet.h"

#include "story/chapters.h"
#include "story/messagetext.h"

#include <QJsonArray>

namespace {

QString soundModeName(SoundMode mode)
{
    return mode == SoundMode::Sync ? QStringLiteral("sync") : QStringLiteral("async");
}

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString heading(const StoryStop &stop)
{
    QString text = QStringLiteral("#%1 · %2:%3 · ")
                       .arg(QString::number(stop.number), escaped(stop.file), QString::number(stop.line));
    switch (stop.kind) {
    case StoryStop::Kind::Message:
        text += QStringLiteral("message");
        break;
    case StoryStop::Kind::Pause:
        text += QStringLiteral("pause %1 s").arg(stop.pauseMilliseconds / 1000);
        break;
    case StoryStop::Kind::ChapterEnd: {
        const auto chapter = int16_t(stop.chapter);
        const bool named = chapter == chapters::kPrologue || chapter == chapters::kEpilogue;
        text += QStringLiteral("end of ") + QLatin1String(named ? "the " : "")
            + chapters::name(chapter, chapters::Language::English);
        break;
    }
    case StoryStop::Kind::ClosingPanel:
        text += QStringLiteral("closing panel");
        break;
    }
    return text;
}

const char kStyle[] = R"(
body { font-family: sans-serif; margin: 16px; background: #f4f4f4; color: #222; }
h1 { font-size: 20px; margin: 0 0 4px; }
.summary { margin: 0 0 16px; color: #555; }
.sheet { display: grid; grid-template-columns: repeat(auto-fill, minmax(320px, 1fr)); gap: 12px; }
figure { margin: 0; padding: 8px; background: #fff; border: 1px solid #ccc; border-radius: 4px; }
figure img { display: block; width: 100%; height: auto; image-rendering: pixelated; border: 1px solid #ddd; }
figcaption { font-size: 13px; margin-top: 6px; line-height: 1.45; }
.where { color: #555; font-size: 12px; }
.speaker { font-weight: bold; }
.lines { white-space: pre-wrap; }
.unseen { color: #a00; text-decoration: line-through; }
.meta { color: #666; font-size: 11px; margin-top: 4px; }
.error { margin-top: 16px; padding: 8px; border: 2px solid #b00; background: #fff0f0; white-space: pre-wrap; font-family: monospace; }
)";

QString captionNote(const StoryStop::Caption &caption)
{
    return caption.text.isEmpty() ? QStringLiteral("caption hidden")
                                  : QStringLiteral("caption \u201C") + escaped(caption.text) + QStringLiteral("\u201D");
}

// The message's lines as written, what the message area does not show
// marked as such.
QString writtenLinesHtml(const QStringList &written)
{
    QStringList lines;
    for (qsizetype i = 0; i < written.size(); ++i) {
        const qsizetype shown = message::leftCells(written[i], shownCells(written[i], i)).size();
        QString line = escaped(written[i].left(shown));
        if (shown < written[i].size())
            line += QStringLiteral("<span class=\"unseen\">") + escaped(written[i].mid(shown))
                + QStringLiteral("</span>");
        lines << line;
    }
    return lines.join(u'\n');
}

} // namespace

qsizetype shownCells(const QString &writtenLine, qsizetype index)
{
    return index < message::kVisibleLines ? std::min<qsizetype>(message::cellCount(writtenLine), message::kVisibleCells)
                                          : 0;
}

QJsonObject transcriptRecord(const StoryStop &stop)
{
    QJsonArray sounds;
    for (const StoryStop::Sound &sound : stop.sounds)
        sounds.append(QJsonObject {
            { QStringLiteral("file"), sound.file }, { QStringLiteral("mode"), soundModeName(sound.mode) } });
    QJsonArray pictures;
    for (const StoryStop::PictureCommand &command : stop.pictures)
        pictures.append(
            QJsonObject { { QStringLiteral("line"), command.line }, { QStringLiteral("command"), command.command } });

    QJsonArray captions;
    for (const StoryStop::Caption &caption : stop.captions)
        captions.append(QJsonObject { { QStringLiteral("line"), caption.line },
            { QStringLiteral("caption"), caption.text.isEmpty() ? QJsonValue(QJsonValue::Null) : caption.text } });
    QJsonArray shown;
    for (qsizetype i = 0; i < stop.writtenLines.size(); ++i)
        shown.append(qint64(shownCells(stop.writtenLines[i], i)));

    QJsonObject record {
        { QStringLiteral("stop"), stop.number },
        { QStringLiteral("image"), stop.image },
        { QStringLiteral("chapter"), stop.chapter },
        { QStringLiteral("file"), stop.file },
        { QStringLiteral("line"), stop.line },
        { QStringLiteral("kind"), QString::fromLatin1(stopKindName(stop.kind)) },
        { QStringLiteral("text"), quotedPiece(stop.lineText) },
        { QStringLiteral("balloon"), stop.balloonSlot ? QJsonValue(*stop.balloonSlot) : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("speaker"), quotedPiece(stop.speaker) },
        { QStringLiteral("lines"), QJsonArray::fromStringList(stop.lines) },
        { QStringLiteral("written"), QJsonArray::fromStringList(stop.writtenLines) },
        { QStringLiteral("shown_cells"), shown },
        { QStringLiteral("sounds"), sounds },
        { QStringLiteral("pictures"), pictures },
        { QStringLiteral("captions"), captions },
    };
    if (stop.kind == StoryStop::Kind::Pause)
        record.insert(QStringLiteral("pause_ms"), stop.pauseMilliseconds);
    return record;
}

QByteArray contactSheetHead(int stopCount, const QString &storyFolder)
{
    QString html = QStringLiteral("<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
                                  "<title>Storyboard</title>\n<style>");
    html += QString::fromUtf8(kStyle);
    html += QStringLiteral("</style>\n</head>\n<body>\n<h1>Storyboard</h1>\n");
    html += QStringLiteral("<p class=\"summary\">%1 stops of %2. Each message is given as written; "
                           "<span class=\"unseen\">struck-through text</span> lies past the message area's "
                           "edge and does not show.</p>\n<div class=\"sheet\">\n")
                .arg(QString::number(stopCount), escaped(storyFolder));
    return html.toUtf8();
}

QByteArray contactSheetFigure(const StoryStop &stop)
{
    QString html = QStringLiteral("<figure id=\"stop-%1\">\n").arg(stop.number);
    html += QStringLiteral("<a href=\"%1\"><img src=\"%1\" alt=\"stop %2\"></a>\n")
                .arg(escaped(stop.image), QString::number(stop.number));
    html += QStringLiteral("<figcaption>\n<div class=\"where\">") + heading(stop) + QStringLiteral("</div>\n");
    if (!stop.speaker.isEmpty())
        html += QStringLiteral("<div class=\"speaker\">") + escaped(quotedPiece(stop.speaker))
            + QStringLiteral("</div>\n");
    // The lines as written, for proofreading; the picture shows what the
    // surface holds. A stop without a message of its own shows what the
    // surface still holds.
    if (!stop.writtenLines.isEmpty())
        html += QStringLiteral("<div class=\"lines\">") + writtenLinesHtml(stop.writtenLines)
            + QStringLiteral("</div>\n");
    else if (!stop.lines.isEmpty())
        html += QStringLiteral("<div class=\"lines\">") + escaped(stop.lines.join(u'\n')) + QStringLiteral("</div>\n");
    QStringList meta;
    for (const StoryStop::Sound &sound : stop.sounds)
        meta << QStringLiteral("♪ ") + escaped(sound.file) + QStringLiteral(" (") + soundModeName(sound.mode)
                + QLatin1Char(')');
    for (const StoryStop::PictureCommand &command : stop.pictures)
        meta << QString::number(command.line) + QStringLiteral(": ") + escaped(command.command);
    for (const StoryStop::Caption &caption : stop.captions)
        meta << QString::number(caption.line) + QStringLiteral(": ") + captionNote(caption);
    if (!meta.isEmpty())
        html += QStringLiteral("<div class=\"meta\">") + meta.join(QStringLiteral(" · ")) + QStringLiteral("</div>\n");
    html += QStringLiteral("</figcaption>\n</figure>\n");
    return html.toUtf8();
}

QByteArray contactSheetEnd(const std::optional<RuntimeError> &error)
{
    QString html = QStringLiteral("</div>\n");
    if (error)
        html += QStringLiteral("<div class=\"error\">") + escaped(error->report()) + QStringLiteral("</div>\n");
    html += QStringLiteral("</body>\n</html>\n");
    return html.toUtf8();
}
