#include "os/programfolder.h"

#include "os/reporttext.h"

#include <climits>
#include <QCoreApplication>
#include <QFile>
#include <unistd.h>

ProgramFolder programFolderOf(const QByteArray &executablePath)
{
    if (!executablePath.startsWith('/'))
        return { {}, QStringLiteral("The program cannot tell which folder it was started from.") };
    const qsizetype slash = executablePath.lastIndexOf('/');
    const QByteArray folder = slash == 0 ? QByteArray("/") : executablePath.left(slash);
    const QString name = QFile::decodeName(folder);
    // A name that does not come back to the same bytes names another
    // folder, or none, once Qt hands it to the system again.
    if (QFile::encodeName(name) != folder)
        return { {},
            QStringLiteral("The name of the program's folder, %1, is not valid UTF-8 text, so the program cannot "
                           "open its story files in it. Move the program into a folder whose name is valid UTF-8.")
                .arg(nameForReport(folder)) };
    return { name, {} };
}

ProgramFolder runningProgramFolder()
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target);
    if (length > 0 && length < static_cast<ssize_t>(sizeof target))
        return programFolderOf(QByteArray(target, length));
    // Without /proc, Qt's own idea of the program's path is the best there is.
    return programFolderOf(QFile::encodeName(QCoreApplication::applicationFilePath()));
}
