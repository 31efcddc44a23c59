#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

// A JACK server with the dummy driver, under a name of its own that this
// process's JACK clients then use, so a user's own server is never touched.
// One name for every run: libjack keeps a small table of server names that
// outlives the servers, and a fresh name each time would fill it. Tests that
// start one share the CTest resource lock "jack". Stopped by its PID when the object goes,
// also when a test failed; a crashed test takes it along (parent-death
// signal).
class JackServer {
public:
    // Tests run the server without realtime scheduling (it may not be
    // allowed); benchmarks ask for it, as a player's server would have it.
    explicit JackServer(bool realtime = false);
    ~JackServer();

    // Starts jackd and waits (bounded) until a client can connect.
    bool start(QString* why);
    // SIGTERM (SIGKILL after a bound); with `kill`, SIGKILL at once: the
    // server gone without a word to its clients, its socket left behind.
    void stop(bool kill = false);
    bool running() const;
    // Stops and resumes the server's process (SIGSTOP, SIGCONT): a server
    // that runs no period meanwhile, as a stalled one. pause() returns once
    // no period runs any more.
    void pause();
    void resume();
    QString name() const { return m_name; }

private:
    QString m_name;
    bool m_realtime;
    std::unique_ptr<QProcess> m_process;
};

// One of the project's JACK recorders as a child process: by default the
// MIDI recorder ("90 3C 40" a line), or the audio one ("sound 0.12" lines)
// with the ports it should listen to.
class MidiRecorder {
public:
    explicit MidiRecorder(QString client = "recorder", QString tool = "jack_midi_recorder",
                          QStringList sources = {});
    ~MidiRecorder();

    // Starts it and waits (bounded) for its port.
    bool start(QString* why);
    void stop();

    // Waits until `count` events have arrived in all, or `timeoutMs` pass;
    // returns every event so far, as "90 3C 40" lines.
    QStringList waitForEvents(int count, int timeoutMs = 5000);
    QString port() const { return m_client + ":in"; }

private:
    void readPending();

    QString m_client;
    QString m_tool;
    QStringList m_sources;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_partial;
    QStringList m_events;
};

class MidiOutput;

// The number of the device called `name` in the output's list, or -1.
int deviceNamed(MidiOutput& output, const std::string& name);

// The rows of a data-driven test whose server goes under its clients, in
// both ways a player meets: "stopped" (SIGTERM) and "killed" (SIGKILL), in
// the column "killed" (JackServer::stop's argument).
void addServerEndRows();

// Starts a child that dies with the test.
void startChild(QProcess& process, const QString& program, const QStringList& arguments);
