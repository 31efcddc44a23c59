#pragma once

#include <QDeadlineTimer>
#include <QThread>

#include <functional>

// Polls `done` for up to `ms`: what a server or another process does is
// seen a moment after it happens.
inline bool waitUntil(const std::function<bool()>& done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (done())
            return true;
        QThread::msleep(5);
    }
    return done();
}
