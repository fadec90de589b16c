#pragma once

#include "engine/readerfrontend.h"

#include <functional>
#include <optional>
#include <QPoint>
#include <QRect>
#include <QString>
#include <utility>
#include <vector>

class ClickableLabel;
class QLabel;
class QWidget;
class SurfaceView;

// The message area of the reading window and the two marks on the stage:
// the speaker's name, the text surface the typewriter writes into, "▼",
// the closing panel, the balloon and the chapter caption.
class MessageWindow : public MessageScreen {
public:
    // Lays the controls out on form (the client area) and on the stage view.
    MessageWindow(QWidget &form, SurfaceView &stage);

    // Draws one character of a message into the text surface with its cell
    // at the given place, and shows the cell at once. A character of the
    // BMP that the code page of the text cannot hold shows as "?"; one
    // outside it shows as the speaker's name shows it; a control character
    // shows nothing.
    void typeCharacter(char32_t character, QPoint cell) override;
    // Moves the balloon to its left edge in the stage frame and shows it.
    // The balloon is always a shown widget: ClickableLabel::isShown tells
    // whether it is in sight.
    void showBalloon(int left) override;
    void hideBalloon() override;
    void showSpeaker(const QString &name) override;

    // Empties the speaker's name and clears the text surface; the screen
    // shows both the next time window messages run.
    void clearText() override;

    // "▼", and whatever goes with it: the window takes the reader's keys
    // while the mark shows (whenNextMarkShown is told).
    void showNextMark(bool shown) override;
    void whenNextMarkShown(std::function<void(bool shown)> listener) { m_nextMarkListener = std::move(listener); }
    // The caption in a bold font fitted to its width.
    void showChapterCaption(const QString &text) override;
    void hideChapterCaption() override;
    void showClosingPanel() override;

    // While a chapter is carried out again out of sight, most messages are
    // cleared away at the next stop before anyone could see them. Deferred,
    // the characters are only noted, a clear forgets them, and the end of
    // the deferral draws those still on the surface, in the order typed.
    // The speaker's name, the balloon and "▼" keep their last state until
    // then too: showing and hiding them at every stop passed was most of
    // what such a replay cost.
    void setTypingDeferred(bool deferred);

    QLabel &speakerLabel() { return *m_speakerLabel; }
    SurfaceView &textSurface() { return *m_textSurface; }
    ClickableLabel &nextMark() { return *m_nextMark; }
    ClickableLabel &chapterCaption() { return *m_chapterCaption; }
    ClickableLabel &balloon() { return *m_balloon; }
    QWidget &closingPanel() { return *m_closingPanel; }

private:
    // Draws one character into the text surface; returns the area of the
    // surface that the drawing may have changed.
    QRect drawCharacter(const QString &character, int x, int y);

    // Draws what the text surface holds again, at the resolution it has now.
    void redrawText();

    std::function<void(bool shown)> m_nextMarkListener;
    bool m_typingDeferred { false };
    std::vector<std::pair<char32_t, QPoint>> m_deferredCharacters;
    // What the deferral still owes the controls; nothing where they are as
    // they were when it began.
    std::optional<QString> m_deferredSpeaker;
    std::optional<std::optional<int>> m_deferredBalloon; // its left edge, or out of sight
    std::optional<bool> m_deferredNextMark;
    bool m_clearedWhileDeferred { false }; // the surface is blank since
    // The characters drawn on the text surface since it was last cleared,
    // in the order drawn; only those inside the clip, so a message of any
    // length adds at most a screenful.
    std::vector<std::pair<char32_t, QPoint>> m_drawnCharacters;
    QPoint m_stageOrigin; // where the frame starts inside the stage's border
    QLabel *m_panel { nullptr };
    QLabel *m_speakerLabel { nullptr };
    SurfaceView *m_textSurface { nullptr };
    ClickableLabel *m_nextMark { nullptr };
    QWidget *m_closingPanel { nullptr };
    ClickableLabel *m_balloon { nullptr };
    ClickableLabel *m_chapterCaption { nullptr };
};
