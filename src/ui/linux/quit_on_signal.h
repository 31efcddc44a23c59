#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (the session ending, Ctrl+C, a closing
// terminal) into an ordinary close on the event loop, so that the output is released and
// the JACK clients leave the server cleanly.
class QuitOnSignal : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignal(std::function<void()> close, QObject* parent = nullptr);
    ~QuitOnSignal() override;

private:
    std::function<void()> m_close;
    QSocketNotifier* m_notifier = nullptr;
};
