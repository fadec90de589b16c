#pragma once

#include "os/clock.h"

#include "media/soundcache.h"
#include "media/soundplayer.h"
#include "media/wavfile.h"

#include <functional>
#include <memory>
#include <optional>
#include <QObject>

class QEventLoop;

// Where the player's sounds go: the audio device, or a stand-in in tests.
// One sound at a time; starting one cuts off the one before.
class SoundOutput : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts the sound. Returns false when nothing plays (no device, a
    // format the device refuses); the sound is then over at once.
    virtual bool start(const WavFile &sound) = 0;
    virtual void stop() = 0;
    // True from start until the sound has been heard to its end or stopped.
    virtual bool isActive() const = 0;
    // Whether there is a device to play on at all.
    virtual bool hasDevice() { return true; }

signals:
    // Emitted when a started sound stops of its own accord.
    void finished();
};

// Plays sound effect files on the system's default audio output.
class QtSoundPlayer : public QObject, public SoundPlayer {
    Q_OBJECT
public:
    // How much longer than the sound's own length a wait may last. A
    // device that never reports the end is stopped then, so that a Sync
    // play cannot hang and an Async one cannot hold the device for good.
    static constexpr int EndMarginMs = 250;

    // defaultSound plays in place of a file that cannot be found, read or
    // parsed; without one such a file plays nothing. Without an output the
    // player uses the system's default audio device. The clock measures the
    // sounds' limits; tests give a virtual one.
    explicit QtSoundPlayer(std::optional<WavFile> defaultSound, std::unique_ptr<SoundOutput> output = nullptr,
        Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~QtSoundPlayer() override;

    // path is a file path and nothing else. Sync returns once the sound has
    // ended, handling no user input meanwhile; Async returns at once.
    // The sound's end is told through the event loop, so a Sync wait runs
    // one and still lets windows repaint and the close box act (the reading
    // window ends its advance when it was closed, which stops the sound);
    // keys and clicks wait until it returns.
    // The reading window's own timers are all off while a line runs.
    void play(const QString &path, SoundMode mode) override;
    void stop() override;
    bool isPlaying() const;
    // The key that skips (Ctrl), as the window system sees it now. A Sync
    // wait asks it every SkipKeyPollMs, since the key's own events are held
    // back until the wait is over: pressed during the wait, the wait ends
    // and the sound plays on as an Async one does. A key already held when
    // the wait began does not end it; the reading did not skip that sound.
    static constexpr int SkipKeyPollMs = 30;
    void setSkipKey(std::function<bool()> held) { m_skipKeyHeld = std::move(held); }
    // False when there is no audio device, or no way to reach one: every
    // sound is then silent.
    bool available() const override;

    // The chime that the program carries, or none if it was not built in.
    static std::optional<WavFile> builtInChime();
    // An output on the system's default audio device; it plays nothing
    // when there is no device.
    static std::unique_ptr<SoundOutput> makeDeviceOutput();

private:
    // False when the skip key ended the wait before the sound's end.
    bool waitForEnd(quint64 playNumber, qint64 limitMs);
    void stopAtLimit(qint64 limitMs);

    std::optional<WavFile> m_defaultSound;
    std::unique_ptr<SoundOutput> m_output;
    SoundCache m_cache;
    Clock &m_clock;
    std::unique_ptr<Clock::Alarm> m_limit; // stops an Async sound that outlasts its length and the margin
    qint64 m_startedAt { 0 }; // when the current sound started, on the clock
    quint64 m_playNumber { 0 }; // counts plays, so that a wait sees a later play
    QEventLoop *m_waitLoop { nullptr }; // the loop of the Sync play now waiting, if any
    std::function<bool()> m_skipKeyHeld;
};
