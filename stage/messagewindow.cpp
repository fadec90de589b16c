#include "stage/messagewindow.h"

#include "platform/clickablelabel.h"
#include "platform/fonts.h"
#include "platform/int16.h"
#include "platform/runtimeerror.h"
#include "platform/scenariofile.h"
#include "platform/surfaceview.h"

#include <algorithm>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

namespace {

const QChar kHeroMark(0xFF20); // "＠"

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
// message surface draws with: one that CP932 cannot hold shows as "?",
// and so does each half of a surrogate pair.
QString drawable(QChar character)
{
    if (character.isSurrogate())
        return QStringLiteral("?");
    const QString text(bestFitCp932(character));
    if (character.unicode() < 0x80)
        return text;
    const QByteArray encoded = encodeCp932(text);
    return encoded == "?" ? QStringLiteral("?") : text;
}

} // namespace

MessageWindow::MessageWindow(Program &program, QWidget &form, SurfaceView &stage)
    : m_program(program)
{
    const QColor white(Qt::white);

    // The white panel lies behind every other control of the message area.
    m_label2 = makeLabel(form, QRect(0, 400, 604, 121), QFont(), Qt::black, white);
    m_label2->setFrameShape(QFrame::Box);
    m_label2->setLineWidth(1);
    m_label2->lower();

    m_msg0 = makeLabel(
        form, QRect(8, 408, 169, 25), fonts::named(fonts::kProportionalGothic, 14.25, true), Qt::black, white);
    m_msg0->setObjectName(QStringLiteral("msg0"));

    // The text surface holds the screen's pixels, so that the glyphs are as
    // sharp as the name beside them; its cells stay in logical pixels.
    m_msg1 = new SurfaceView(QSize(569, 81), white, SurfaceView::Border::None, &form, SurfaceView::Resolution::Device);
    m_msg1->setObjectName(QStringLiteral("msg1"));
    m_msg1->move(8, 432);
    m_msg1->surface().setFont(fonts::named(fonts::kGothic, 12));
    m_msg1->surface().setTextColor(QColor(64, 64, 64));

    m_lblNext = new ClickableLabel(QStringLiteral("▼"), &form);
    m_lblNext->setObjectName(QStringLiteral("lbl_Next"));
    m_lblNext->setTextFormat(Qt::PlainText);
    m_lblNext->setGeometry(580, 500, 17, 16);
    m_lblNext->setFont(fonts::named(fonts::kProportionalGothic, 12, true));
    QPalette nextPalette = m_lblNext->palette();
    nextPalette.setColor(QPalette::WindowText, QColor(33, 94, 218));
    m_lblNext->setPalette(nextPalette);
    m_lblNext->setAttribute(Qt::WA_TranslucentBackground);
    m_lblNext->setCursor(Qt::PointingHandCursor);
    m_lblNext->hide();

    // The closing panel lies in front of the text surface.
    m_picEnd = new QWidget(&form);
    m_picEnd->setObjectName(QStringLiteral("pic_end"));
    m_picEnd->setGeometry(216, 432, 185, 57);
    m_picEnd->setAutoFillBackground(true);
    QPalette endPalette = m_picEnd->palette();
    endPalette.setColor(QPalette::Window, white);
    m_picEnd->setPalette(endPalette);
    QLabel *fin = makeLabel(
        *m_picEnd, QRect(72, 0, 35, 21), fonts::named(fonts::kProportionalGothic, 15.75, true), Qt::black, white);
    fin->setObjectName(QStringLiteral("Label3"));
    fin->setText(QStringLiteral("Fin."));
    fin->setFont(fonts::fittedToWidth(fin->font(), fin->text(), fin->width()));
    QLabel *thanks
        = makeLabel(*m_picEnd, QRect(0, 32, 181, 16), fonts::named(fonts::kProportionalGothic, 12), Qt::black, white);
    thanks->setObjectName(QStringLiteral("Label1"));
    thanks->setText(QStringLiteral("Thank you for your playing."));
    thanks->setFont(fonts::fittedToWidth(thanks->font(), thanks->text(), thanks->width()));
    m_picEnd->raise();
    m_picEnd->hide();

    // The marks on the stage are children of the stage's view, placed in
    // frame coordinates inside its border. Their clicks are their own.
    m_stageOrigin = stage.contentOffset();
    const QPoint origin = m_stageOrigin;
    m_huki = new ClickableLabel(&stage);
    m_huki->setObjectName(QStringLiteral("huki"));
    m_huki->setGeometry(QRect(origin + QPoint(48, 364), QSize(32, 32)));
    m_huki->setAttribute(Qt::WA_TranslucentBackground);
    m_huki->setPixmap(QPixmap(QStringLiteral(":/assets/balloon.ico")));
    m_huki->hide();

    m_lblChapter = new ClickableLabel(&stage);
    m_lblChapter->setObjectName(QStringLiteral("lbl_Chapter"));
    m_lblChapter->setGeometry(QRect(origin + QPoint(192, 168), QSize(209, 33)));
    m_lblChapter->setTextFormat(Qt::PlainText);
    m_lblChapter->setFont(fonts::named(fonts::kProportionalGothic, 18, true));
    m_lblChapter->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette chapterPalette = m_lblChapter->palette();
    chapterPalette.setColor(QPalette::WindowText, white);
    m_lblChapter->setPalette(chapterPalette);
    m_lblChapter->setAttribute(Qt::WA_TranslucentBackground);
    m_lblChapter->hide();
}

void MessageWindow::clearText()
{
    m_msg0->setText(QString());
    m_msg1->surface().clear();
    // Shown with the emptied name the next time window messages run, which
    // the clear-screen command lets happen right after this, as it does for
    // the blanked stage.
    m_msg1->update();
}

void MessageWindow::ShowMessage(const QString &text, const std::function<void()> &yield)
{
    const ReaderSettings &settings = m_program.programState.settings;

    const int16_t slot = int16::fromText(text.left(1));
    const QString body = text.mid(2);
    // An empty body splits into no elements at all, so the name below is
    // read past the end: the text was too short to hold a message.
    QStringList elements = body.isEmpty() ? QStringList() : body.split(QLatin1Char(','));
    for (QString &element : elements)
        element.replace(kHeroMark, settings.HeroName);

    const int16_t left = int16::add(int16::multiply(int16::add(slot, -1), 200), 10);
    m_huki->move(m_stageOrigin.x() + left, m_huki->y());
    m_huki->show();

    if (elements.isEmpty())
        throw RuntimeError(ErrorKind::SubscriptOutOfRange, QStringLiteral("the message has no speaker"));
    m_msg0->setText(elements.front());
    yield();

    for (qsizetype i = 1; i < elements.size(); ++i) {
        const QString &line = elements[i];
        // The line's top and the cell's left are 16-bit numbers like every
        // other in the program: a message of absurd length overflows.
        const int y = int16::multiply(kLineHeight, int16::add(static_cast<int>(std::min<qsizetype>(i, 40000)), -1));
        int16_t x = 0;
        for (const QChar character : line) {
            // Only the character's cell has changed since the last refresh, so
            // only the cell is repainted: a whole-surface repaint per character
            // costs several times as much on a real display, and the text
            // still reaches the screen one character at a time.
            const QRect drawn = drawCharacter(drawable(character), x, y);
            if (!drawn.isEmpty())
                m_msg1->refresh(drawn);
            x = int16::add(x, kCellWidth);
            const int speed = settings.MessageSpeed;
            if (speed < 3) {
                // A negative speed can only come from a hand-edited store;
                // it types without pauses rather than blocking the window.
                const int pause = (speed + 1) * 50;
                m_program.services.sleep(pause > 0 ? pause : 0);
                yield();
            }
        }
        if (settings.MessageSpeed == 3)
            yield();
    }
}

QRect MessageWindow::drawCharacter(const QString &character, int x, int y)
{
    const QRect clip(QPoint(x, y), QPoint(kClipRight - 1, kClipBottom - 1));
    if (clip.isEmpty())
        return QRect();
    Surface &surface = m_msg1->surface();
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
    painter.drawText(
        QRect(x, y, kClipRight - x, kClipBottom - y), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, character);
    // The glyph's ink stands on the baseline and may reach past its box; a
    // pixel of margin all round takes in the edges of antialiasing.
    const QFontMetrics glyph(glyphFont);
    const QRect ink = glyph.boundingRect(character).translated(x, y + glyph.ascent());
    return box.united(ink).adjusted(-1, -1, 1, 1).intersected(clip);
}
