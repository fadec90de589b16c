#pragma once

#include <QByteArray>
#include <QString>

// The folder that holds the running program, where its story lies, or why
// the program cannot use it.
struct ProgramFolder {
    QString path;
    QString problem; // empty when path is usable
    bool isUsable() const { return problem.isEmpty(); }
};

// The folder of the executable at executablePath, an absolute path in the
// bytes the system gives. Qt turns a name that is not valid UTF-8 into an
// empty folder, and the reader would then look for its story, and load its
// audio module, from the root; such a name is refused with a problem to
// show instead, as is a path that is not absolute.
ProgramFolder programFolderOf(const QByteArray &executablePath);

// The running program's folder, from the system's link to its executable.
ProgramFolder runningProgramFolder();
