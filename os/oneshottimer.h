#pragma once

#include "os/timersource.h"

#include <QObject>
#include <QTimer>

// A timer of the event loop with the semantics of Timer (QTimer would fire at
// once at an interval of 0).
class OneShotTimer : public QObject, public Timer {
    Q_OBJECT
public:
    explicit OneShotTimer(int interval = 0, QObject *parent = nullptr);

    int interval() const override { return m_interval; }
    void setInterval(int milliseconds) override;

    bool isEnabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override;

signals:
    void timeout();

private:
    void restart();
    void fire();

    QTimer m_timer;
    int m_interval { 0 };
    bool m_enabled { false };
};
