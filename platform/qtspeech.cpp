#include "platform/qtspeech.h"

#include <QLocale>
#include <QTextToSpeech>

QtSpeech::QtSpeech() = default;

QtSpeech::~QtSpeech() = default;

QTextToSpeech *QtSpeech::engine()
{
    if (m_loaded)
        return m_engine.get();
    m_loaded = true;
    // With no engine plugin installed Qt would still make an object whose
    // every call does nothing; asking first keeps that case plainly
    // "unavailable".
    if (QTextToSpeech::availableEngines().isEmpty())
        return nullptr;
    m_engine = std::make_unique<QTextToSpeech>();
    if (m_engine->state() == QTextToSpeech::Error) {
        m_engine.reset();
        return nullptr;
    }
    // The story is Japanese: a voice of another language would spell the
    // kana out or skip them.
    const QList<QLocale> locales = m_engine->availableLocales();
    for (const QLocale &locale : locales) {
        if (locale.language() == QLocale::Japanese) {
            m_engine->setLocale(locale);
            break;
        }
    }
    return m_engine.get();
}

bool QtSpeech::available()
{
    return engine() != nullptr;
}

void QtSpeech::say(const QString &text)
{
    if (QTextToSpeech *speech = engine()) {
        speech->stop();
        speech->say(text);
    }
}

void QtSpeech::stop()
{
    if (m_engine)
        m_engine->stop();
}

bool QtSpeech::isSpeaking() const
{
    return m_engine && m_engine->state() == QTextToSpeech::Speaking;
}
