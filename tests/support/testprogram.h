#pragma once

#include "harness/headlessprogram.h"
#include "story/runtimeerror.h"

#include <functional>
#include <memory>
#include <optional>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

// Runs a handler for each window shown modally instead of a modal loop. The
// handler drives the loaded window and must close it; a window it leaves
// open is unloaded when the handler returns.
class ScriptedModalRunner : public ModalRunner {
public:
    using Handler = std::function<void(FormWindow &)>;
    void showModal(FormWindow &window) override;
    Handler handler;
    QStringList shown; // class names of the windows shown, in order
};

// A program for tests: the headless program with a fresh temporary story
// folder, every sleep recorded and modal windows scripted.
class TestProgram : public HeadlessProgram {
public:
    TestProgram();

    QTemporaryDir storyDir;
    ScriptedModalRunner modal;
    std::vector<int> sleeps; // every sleep asked for, in ms
    std::function<void()> onSleep; // runs at every sleep, if set

    QString storyPath() const { return storyDir.path(); }

    // Copies tests/data/<name> into the story folder.
    void copyFixture(const QString &name);
    // Writes a file of the story folder (folders are made as needed).
    void writeStoryFile(const QString &relativePath, const QByteArray &content);
};

// The folder of test fixtures in the source tree.
QString testDataPath(const QString &relative = {});
