#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

// A story folder with the demo's pictures and sounds and one long chapter
// made of the demo's first chapter: its header line once, then its other
// lines over and over (empty ones left out) until the chapter has the lines
// asked for. The benchmarks of the author's tools read it.
class LongDemoStory {
public:
    // Old: the copied files are dated an hour back, as the files of a story
    // that its author is not editing right now.
    enum class Files { AsCopied, Old };

    LongDemoStory(const QString &chapterFile, int lines, Files files)
    {
        const QDir demo(QStringLiteral(VELDRANA_SOURCE_DIR "/demo"));
        QDir out(m_folder.path());
        out.mkpath(QStringLiteral("dat"));
        for (const QString &sub : { QStringLiteral("img"), QStringLiteral("snd") }) {
            out.mkpath(sub);
            for (const QString &name : QDir(demo.filePath(sub)).entryList(QDir::Files)) {
                const QString copy = out.filePath(sub + u'/' + name);
                QFile::copy(demo.filePath(sub + u'/' + name), copy);
                QFile file(copy);
                if (files == Files::Old
                    && (!file.open(QIODevice::ReadWrite)
                        || !file.setFileTime(
                            QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime)))
                    qFatal("cannot date %s", qPrintable(copy));
            }
        }
        QFile source(demo.filePath(QStringLiteral("dat/r01")));
        if (!source.open(QIODevice::ReadOnly))
            qFatal("cannot read the demo chapter");
        const QList<QByteArray> demoLines = source.readAll().split('\n');
        QByteArray chapter = demoLines.front() + "\r\n";
        m_lines = 1;
        while (m_lines < lines) {
            for (qsizetype i = 1; i < demoLines.size() && m_lines < lines; ++i) {
                QByteArray line = demoLines[i];
                if (line.endsWith('\r'))
                    line.chop(1);
                if (line.isEmpty())
                    continue;
                chapter += line + "\r\n";
                ++m_lines;
            }
        }
        QFile target(out.filePath(chapterFile));
        if (!target.open(QIODevice::WriteOnly) || target.write(chapter) != chapter.size())
            qFatal("cannot write the long chapter");
    }

    QString path() const { return m_folder.path(); }
    int lines() const { return m_lines; }

private:
    QTemporaryDir m_folder;
    int m_lines { 0 };
};
