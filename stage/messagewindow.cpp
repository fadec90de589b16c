#include "stage/messagewindow.h"

#include "forms/clickablelabel.h"
#include "forms/fonts.h"
#include "forms/surfaceview.h"
#include "story/messagetext.h"
#include "story/scenariofile.h"

#include <algorithm>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

namespace {

QLabel *makeLabel(QWidget &parent, const QRect &geometry, const QFont &font, QColor text, QColor back)
{
    auto *label = new QLabel(&parent);
    label->setGeometry(geometry);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Window, back);
    label->setPalette(palette);
    label->setAutoFillBackground(back.alpha() == 255);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A speaker's name, or the hero's name typed by the reader, is shown as
    // it stands: "<b>" in a name is no markup.
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_InputMethodEnabled, false);
    return label;
}

// Characters that the reader's input method gives but CP932 lacks, and the
// CP932 character that the conversion to the code page puts in their place.
// A hero's name typed on Linux brings the wave dash U+301C, where a story
// written on Windows has U+FF5E: both must show as the same "〜".
QChar bestFitCp932(QChar character)
{
    switch (character.unicode()) {
    case 0x301C:
        return QChar(0xFF5E); // wave dash
    case 0x2212:
        return QChar(0xFF0D); // minus sign
    case 0x2016:
        return QChar(0x2225); // double vertical line
    case 0x2014:
        return QChar(0x2015); // em dash
    case 0x00A2:
        return QChar(0xFFE0); // cent sign
    case 0x00A3:
        return QChar(0xFFE1); // pound sign
    case 0x00AC:
        return QChar(0xFFE2); // not sign
    default:
        return character;
    }
}

// What a character becomes on its way through the code page that the
// message surface draws with: one of the BMP that CP932 cannot hold shows
// as "?", as does a lone half of a surrogate pair. A character outside the
// BMP, which the code page never had, is drawn as it is: it comes mostly
// from a hero's name such as "𠮷野", which the name label shows as typed,
// and turned into "?" the name would read differently in the two places.
QString drawable(char32_t code)
{
    if (QChar::requiresSurrogates(code))
        return QString::fromUcs4(&code, 1);
    const QChar character(code);
    if (character.isSurrogate())
        return QStringLiteral("?");
    const QString text(bestFitCp932(character));
    if (character.unicode() < 0x80)
        return text;
    const QByteArray encoded = encodeCp932(text);
    return encoded == "?" ? QStringLiteral("?") : text;
}

// The speaker's name as its label shows it: without the control characters
// that the text surface leaves out too.
QString shownName(const QString &name)
{
    if (std::none_of(name.cbegin(), name.cend(), [](QChar c) { return message::drawsNothing(c.unicode()); }))
        return name;
    QString shown;
    message::forEachCell(name, [&shown](char32_t character) {
        if (!message::drawsNothing(character))
            shown += QString::fromUcs4(&character, 1);
    });
    return shown;
}

} // namespace

MessageWindow::MessageWindow(QWidget &form, SurfaceView &stage)
{
    const QColor white(Qt::white);

    // The white panel lies behind every other control of the message area.
    m_panel = makeLabel(form, QRect(0, 400, 604, 121), QFont(), Qt::black, white);
    m_panel->setFrameShape(QFrame::Box);
    m_panel->setLineWidth(1);
    m_panel->lower();

    m_speakerLabel = makeLabel(
        form, QRect(8, 408, 169, 25), fonts::named(fonts::kProportionalGothic, 14.25, true), Qt::black, white);
    m_speakerLabel->setObjectName(QStringLiteral("speakerLabel"));

    // The text surface holds the screen's pixels, so that the glyphs are as
    // sharp as the name beside them; its cells stay in logical pixels.
    m_textSurface
        = new SurfaceView(QSize(569, 81), white, SurfaceView::Border::None, &form, SurfaceView::Resolution::Device);
    m_textSurface->setObjectName(QStringLiteral("messageText"));
    m_textSurface->move(8, 432);
    m_textSurface->surface().setFont(fonts::named(fonts::kGothic, 12));
    m_textSurface->surface().setTextColor(QColor(64, 64, 64));
    QObject::connect(m_textSurface, &SurfaceView::resolutionChanged, m_textSurface, [this] { redrawText(); });

    m_nextMark = new ClickableLabel(QStringLiteral("▼"), &form);
    m_nextMark->setObjectName(QStringLiteral("nextMark"));
    m_nextMark->setTextFormat(Qt::PlainText);
    m_nextMark->setGeometry(580, 500, 17, 16);
    m_nextMark->setFont(fonts::named(fonts::kProportionalGothic, 12, true));
    QPalette nextPalette = m_nextMark->palette();
    nextPalette.setColor(QPalette::WindowText, QColor(33, 94, 218));
    m_nextMark->setPalette(nextPalette);
    m_nextMark->setAttribute(Qt::WA_TranslucentBackground);
    m_nextMark->setCursor(Qt::PointingHandCursor);
    m_nextMark->hide();

    // The closing panel lies in front of the text surface.
    m_closingPanel = new QWidget(&form);
    m_closingPanel->setObjectName(QStringLiteral("closingPanel"));
    m_closingPanel->setGeometry(216, 432, 185, 57);
    m_closingPanel->setAutoFillBackground(true);
    QPalette endPalette = m_closingPanel->palette();
    endPalette.setColor(QPalette::Window, white);
    m_closingPanel->setPalette(endPalette);
    QLabel *fin = makeLabel(
        *m_closingPanel, QRect(72, 0, 35, 21), fonts::named(fonts::kProportionalGothic, 15.75, true), Qt::black, white);
    fin->setObjectName(QStringLiteral("finLabel"));
    fin->setText(QStringLiteral("Fin."));
    fin->setFont(fonts::fittedToWidth(fin->font(), fin->text(), fin->width()));
    QLabel *thanks = makeLabel(
        *m_closingPanel, QRect(0, 32, 181, 16), fonts::named(fonts::kProportionalGothic, 12), Qt::black, white);
    thanks->setObjectName(QStringLiteral("thanksLabel"));
    thanks->setText(QStringLiteral("Thank you for your playing."));
    thanks->setFont(fonts::fittedToWidth(thanks->font(), thanks->text(), thanks->width()));
    m_closingPanel->raise();
    m_closingPanel->hide();

    // The marks on the stage are children of the stage's view, placed in
    // frame coordinates inside its border. Their clicks are their own.
    m_stageOrigin = stage.contentOffset();
    const QPoint origin = m_stageOrigin;
    m_balloon = new ClickableLabel(&stage);
    m_balloon->setObjectName(QStringLiteral("balloon"));
    m_balloon->setGeometry(QRect(origin + QPoint(48, 364), QSize(32, 32)));
    m_balloon->setAttribute(Qt::WA_TranslucentBackground);
    m_balloon->setPixmap(QPixmap(QStringLiteral(":/assets/balloon.ico")));
    // The balloon comes and goes with nearly every message: it stays a shown
    // widget, out of sight between speakers, so that showing it costs no
    // round trip to the window system. It lets the stage's background show
    // through, so out of sight it leaves the stage's pixels as they are.
    m_balloon->setShown(false);

    m_chapterCaption = new ClickableLabel(&stage);
    m_chapterCaption->setObjectName(QStringLiteral("chapterCaption"));
    m_chapterCaption->setGeometry(QRect(origin + QPoint(192, 168), QSize(209, 33)));
    m_chapterCaption->setTextFormat(Qt::PlainText);
    m_chapterCaption->setFont(fonts::named(fonts::kProportionalGothic, 18, true));
    m_chapterCaption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette chapterPalette = m_chapterCaption->palette();
    chapterPalette.setColor(QPalette::WindowText, white);
    m_chapterCaption->setPalette(chapterPalette);
    m_chapterCaption->setAttribute(Qt::WA_TranslucentBackground);
    m_chapterCaption->hide();
}

void MessageWindow::setTypingDeferred(bool deferred)
{
    m_typingDeferred = deferred;
    m_clearedWhileDeferred = false;
    if (deferred)
        return;
    if (const std::optional<QString> speaker = std::exchange(m_deferredSpeaker, std::nullopt))
        m_speakerLabel->setText(*speaker);
    if (const auto balloon = std::exchange(m_deferredBalloon, std::nullopt)) {
        if (*balloon)
            showBalloon(**balloon);
        else
            hideBalloon();
    }
    if (const std::optional<bool> shown = std::exchange(m_deferredNextMark, std::nullopt))
        m_nextMark->setVisible(*shown);
    std::vector<std::pair<char32_t, QPoint>> characters;
    characters.swap(m_deferredCharacters);
    for (const auto &[character, cell] : characters)
        typeCharacter(character, cell);
}

void MessageWindow::clearText()
{
    m_deferredCharacters.clear();
    m_drawnCharacters.clear();
    if (m_typingDeferred) {
        // Nothing is drawn on the surface while typing is deferred: once
        // cleared, it stays blank until the deferral ends.
        m_deferredSpeaker = QString();
        if (std::exchange(m_clearedWhileDeferred, true))
            return;
    } else {
        m_speakerLabel->setText(QString());
    }
    m_textSurface->surface().clear();
    // Shown with the emptied name the next time window messages run, which
    // the clear-screen command lets happen right after this, as it does for
    // the blanked stage.
    m_textSurface->update();
}

void MessageWindow::showBalloon(int left)
{
    if (m_typingDeferred) {
        m_deferredBalloon = std::optional<int>(left);
        return;
    }
    m_balloon->move(m_stageOrigin.x() + left, m_balloon->y());
    m_balloon->setShown(true);
}

void MessageWindow::hideBalloon()
{
    if (m_typingDeferred) {
        m_deferredBalloon = std::optional<int>();
        return;
    }
    m_balloon->setShown(false);
}

void MessageWindow::showSpeaker(const QString &name)
{
    if (m_typingDeferred)
        m_deferredSpeaker = shownName(name);
    else
        m_speakerLabel->setText(shownName(name));
}

void MessageWindow::showNextMark(bool shown)
{
    // The window takes the reader's keys as the mark comes and goes, even
    // while the mark itself waits for the end of a deferral to show.
    if (m_typingDeferred)
        m_deferredNextMark = shown;
    else
        m_nextMark->setVisible(shown);
    if (m_nextMarkListener)
        m_nextMarkListener(shown);
}

void MessageWindow::showChapterCaption(const QString &text)
{
    m_chapterCaption->setText(text);
    m_chapterCaption->setFont(
        fonts::fittedToWidth(fonts::named(fonts::kProportionalGothic, 18, true), text, m_chapterCaption->width()));
    m_chapterCaption->show();
}

void MessageWindow::hideChapterCaption()
{
    m_chapterCaption->hide();
}

void MessageWindow::showClosingPanel()
{
    m_closingPanel->show();
}

void MessageWindow::typeCharacter(char32_t character, QPoint cell)
{
    // A cell past the clip draws nothing; a message far longer than the
    // surface would otherwise spend its time converting characters that
    // nobody can see.
    if (cell.x() >= message::kClipRight || cell.y() >= message::kClipBottom)
        return;
    // A control character (a NUL, an escape, a form feed) has no glyph; the
    // font's stand-in, a crossed box, is no part of the story. It draws
    // nothing, as a NUL ended the one-character string of the original's
    // text call before anything was drawn; its cell and its pause, which
    // are the typewriter's, stay. Format characters show nothing either.
    if (message::drawsNothing(character))
        return;
    if (m_typingDeferred) {
        m_deferredCharacters.emplace_back(character, cell);
        return;
    }
    // Only the character's cell has changed since the last refresh, so
    // only the cell is repainted: a whole-surface repaint per character
    // costs several times as much on a real display. The cells typed until
    // window messages next run reach the screen in one paint.
    m_drawnCharacters.emplace_back(character, cell);
    const QRect drawn = drawCharacter(drawable(character), cell.x(), cell.y());
    if (!drawn.isEmpty())
        m_textSurface->refresh(drawn);
}

void MessageWindow::redrawText()
{
    // Scaled, the glyphs drawn at the old resolution would stay blurred
    // until the next message; drawn again, they are as sharp as if typed now.
    m_textSurface->surface().clear();
    for (const auto &[character, cell] : m_drawnCharacters)
        drawCharacter(drawable(character), cell.x(), cell.y());
    m_textSurface->update();
}

QRect MessageWindow::drawCharacter(const QString &character, int x, int y)
{
    const QRect clip(QPoint(x, y), QPoint(message::kClipRight - 1, message::kClipBottom - 1));
    if (clip.isEmpty())
        return QRect();
    Surface &surface = m_textSurface->surface();
    QPainter painter(&surface.image());
    painter.setClipRect(clip);
    // A dash may come from another font than the surface's, so that a run of
    // dashes reads as one line; its cell and background box stay those of
    // the surface's font.
    const QFont glyphFont
        = character.size() == 1 ? fonts::forCharacter(surface.font(), character.front()) : surface.font();
    painter.setFont(glyphFont);
    // The text call paints each glyph's box in the background colour first,
    // so a message drawn over another one replaces it cell by cell.
    const QFontMetrics metrics(surface.font());
    const QRect box(x, y, metrics.horizontalAdvance(character), metrics.height());
    painter.fillRect(box, surface.backColor());
    painter.setPen(surface.textColor());
    painter.drawText(QRect(x, y, message::kClipRight - x, message::kClipBottom - y),
        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, character);
    // The glyph's ink stands on the baseline and may reach past its box; a
    // pixel of margin all round takes in the edges of antialiasing.
    const QFontMetrics glyph(glyphFont);
    const QRect ink = glyph.boundingRect(character).translated(x, y + glyph.ascent());
    return box.united(ink).adjusted(-1, -1, 1, 1).intersected(clip);
}
