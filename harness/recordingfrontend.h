#pragma once

#include "engine/readerfrontend.h"

#include <functional>
#include <QStringList>

// A front end that notes every call the engine makes of the stage, the
// message area and the dialogs, in one list in the order made, and shows
// nothing: "stage 3,1", "clear", "balloon 210", "hide balloon",
// "speaker NAME", "type C x,y", "next mark on", "caption TEXT",
// "hide caption", "closing panel", "ask name", "settings", "end reading".
// What the lines ahead are prepared for is not noted.
class RecordingFrontEnd : public StageScreen, public MessageScreen, public ReaderDialogs {
public:
    ReaderFrontEnd frontEnd();

    void carryOut(const ScenarioCommand &command) override;
    void clearText() override { calls << QStringLiteral("clear"); }
    void showBalloon(int left) override { calls << QStringLiteral("balloon %1").arg(left); }
    void hideBalloon() override { calls << QStringLiteral("hide balloon"); }
    void showSpeaker(const QString &name) override { calls << QStringLiteral("speaker ") + name; }
    void typeCharacter(char32_t character, QPoint cell) override;
    void showNextMark(bool shown) override
    {
        calls << (shown ? QStringLiteral("next mark on") : QStringLiteral("next mark off"));
    }
    void showChapterCaption(const QString &text) override { calls << QStringLiteral("caption ") + text; }
    void hideChapterCaption() override { calls << QStringLiteral("hide caption"); }
    void showClosingPanel() override { calls << QStringLiteral("closing panel"); }
    void askHeroName() override;
    void openReaderSettings() override;

    QStringList calls;
    // Run when the dialog is asked for, after the call is noted: a test
    // answers the question or throws the fault a dialog would.
    std::function<void()> whenAskedName;
    std::function<void()> whenSettingsOpened;
    // Run for each stage command after it is noted; a test throws the
    // fault a picture that cannot be loaded raises.
    std::function<void(const ScenarioCommand &)> whenStageCommand;
};
