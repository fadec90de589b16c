#include "support/testprogram.h"

#include "forms/formwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

void ScriptedModalRunner::showModal(FormWindow &window)
{
    shown << QString::fromLatin1(window.metaObject()->className());
    window.load();
    if (window.isUnloaded())
        return;
    window.show();
    if (handler)
        handler(window);
    if (!window.isUnloaded())
        window.unload();
}

TestProgram::TestProgram()
{
    program.services.storyFolder = storyDir.path();
    program.dialogs.modal = &modal;
    whenSleeping = [this](int milliseconds) {
        sleeps.push_back(milliseconds);
        if (onSleep)
            onSleep();
    };
}

void TestProgram::copyFixture(const QString &name)
{
    const QString source = testDataPath(name);
    QDirIterator it(source, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString relative = QDir(source).relativeFilePath(file);
        const QString target = storyDir.filePath(relative);
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        QFile::copy(file, target);
    }
}

void TestProgram::writeStoryFile(const QString &relativePath, const QByteArray &content)
{
    const QString target = storyDir.filePath(relativePath);
    QDir().mkpath(QFileInfo(target).path());
    QFile file(target);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

QString testDataPath(const QString &relative)
{
    const QString base = QStringLiteral(VELDRANA_TEST_DATA);
    return relative.isEmpty() ? base : base + QLatin1Char('/') + relative;
}
