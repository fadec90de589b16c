#include "screens/selfvoicing.h"

#include "forms/fonts.h"
#include "media/speech.h"
#include "stage/messageannouncer.h"

#include <QLabel>

namespace {

const QString kNoEngineNote = QStringLiteral("音声読み上げは使えません（音声エンジンがないか、応答しません）");
const QString kOnNote = QStringLiteral("音声読み上げ：オン");
const QString kOffNote = QStringLiteral("音声読み上げ：オフ");

} // namespace

SelfVoicing::SelfVoicing(Speech *speech, Program::ReadAloud &readAloud, MessageAnnouncer &announcer, QWidget &form)
    : m_speech(speech)
    , m_readAloud(readAloud)
    , m_announcer(announcer)
{
    // Right of the speaker's name, where no message text is ever drawn.
    m_note = new QLabel(&form);
    m_note->setObjectName(QStringLiteral("voiceNote"));
    m_note->setGeometry(184, 410, 412, 18);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_note->setFont(fonts::named(fonts::kProportionalGothic, 9));
    QPalette palette = m_note->palette();
    palette.setColor(QPalette::WindowText, QColor(128, 128, 128));
    m_note->setPalette(palette);
    m_note->hide();

    m_announcer.announced = [this](const QString &text) { announced(text); };
}

SelfVoicing::~SelfVoicing()
{
    m_announcer.announced = nullptr;
    // The voice does not read on over a window that has closed.
    if (m_readAloud == Program::ReadAloud::On && m_speech)
        m_speech->stop();
}

void SelfVoicing::toggle()
{
    if (m_readAloud == Program::ReadAloud::On) {
        m_readAloud = Program::ReadAloud::Off;
        if (m_speech)
            m_speech->stop();
        tellState(kOffNote);
        return;
    }
    if (!m_speech || !m_speech->available()) {
        // Said at every press, so that the key is never silent.
        m_note->setText(kNoEngineNote);
        m_note->show();
        m_note->raise();
        m_announcer.tell(kNoEngineNote);
        return;
    }
    m_readAloud = Program::ReadAloud::On;
    tellState(kOnNote);
    m_spoken = m_announcer.lastAnnouncement();
    if (!m_spoken.isEmpty())
        m_speech->say(m_spoken);
}

void SelfVoicing::tellState(const QString &note)
{
    // Shown until the reader goes on, and told to the screen reader, so
    // that the reader knows what the key did.
    m_note->setText(note);
    m_note->show();
    m_note->raise();
    m_announcer.tell(note);
}

void SelfVoicing::announced(const QString &text)
{
    if (m_readAloud != Program::ReadAloud::On || !m_speech || text.isEmpty())
        return;
    // A chapter caption and the message that follows it come in one go;
    // the message must not cut the caption off unheard, so while the
    // voice still reads, the new text is read after what it was reading.
    m_spoken = m_spoken.isEmpty() || !m_speech->isSpeaking() ? text : m_spoken + u'\n' + text;
    m_speech->say(m_spoken);
}

void SelfVoicing::lineCarriedOut(const CarriedOutLine &)
{
    readerWentOn();
}

void SelfVoicing::messageShown(const ShownMessage &)
{
    // A message is told of as soon as it is typed, before its line counts
    // as carried out; what was read before it must not be read with it.
    readerWentOn();
}

void SelfVoicing::readerWentOn()
{
    if (!m_waitingForReader)
        return;
    // The first line after a waiting message: the reader has gone on.
    m_waitingForReader = false;
    m_note->hide();
    m_spoken.clear();
    if (m_readAloud == Program::ReadAloud::On && m_speech)
        m_speech->stop();
}

void SelfVoicing::stopped(const ReadingStop &stop)
{
    if (stop.kind == ReadingStop::Kind::Message)
        m_waitingForReader = true;
}
