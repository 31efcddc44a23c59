// The owner of the program's JACK clients, against libjack's own rule that
// the first jack_client_open after a server died closes and deletes every
// client of the process: a client from before must never reach libjack
// again, what its callbacks read must outlive it, and the clients opened
// after play. Run under the sanitizers, a client closed after libjack
// deleted it is a heap-use-after-free report.
#include "jack/jack_client.h"
#include "support/jack_server.h"
#include "support/wait.h"

#include <jack/jack.h>

#include <QtTest>

#include <atomic>
#include <functional>

namespace {

struct Periods {
    std::atomic<int> count{0};
};

// A client whose process callback counts its periods.
std::unique_ptr<JackClient> counting(const char* name, const std::shared_ptr<Periods>& periods)
{
    Periods* raw = periods.get();
    return JackClient::open(name, periods, [raw](jack_client_t* client) {
        return jack_set_process_callback(
                   client,
                   [](jack_nframes_t, void* arg) {
                       ++static_cast<Periods*>(arg)->count;
                       return 0;
                   },
                   raw) == 0;
    });
}

}  // namespace

class TestJackClients : public QObject {
    Q_OBJECT

    JackServer m_server;  // must come first: it names the server for every client

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(m_server.start(&why), qPrintable(why));
    }

    void cleanupTestCase() { m_server.stop(); }

    // The server stopped (SIGTERM) or killed (SIGKILL) under two clients,
    // then started again: a death is counted, both clients know they are
    // dead, the next open on the new server plays, and letting the old
    // clients go afterwards touches nothing libjack deleted.
    void clientsOfADeadServerAreDroppedNotClosed_data()
    {
        addServerEndRows();
    }

    void clientsOfADeadServerAreDroppedNotClosed()
    {
        QFETCH(bool, killed);
        auto periods = std::make_shared<Periods>();
        std::weak_ptr<Periods> periodsRead = periods;
        auto first = counting("first", periods);
        auto second = JackClient::open("second", nullptr, [](jack_client_t*) { return true; });
        QVERIFY(first && second);
        QVERIFY2(waitUntil([&] { return periods->count > 2; }), "the first client never ran");
        periods.reset();
        const std::uint64_t deaths = JackClient::deaths();

        m_server.stop(killed);
        QVERIFY2(waitUntil([&] { return JackClient::deaths() > deaths; }),
                 "no death counted after the server went");
        QVERIFY(!first->alive());
        QVERIFY(!second->alive());
        QCOMPARE(first->use(-1, [](jack_client_t*) { return 0; }), -1);

        QString why;
        QVERIFY2(m_server.start(&why), qPrintable(why));  // its probe's open cleans up
        auto fresh = std::make_shared<Periods>();
        auto third = counting("third", fresh);
        QVERIFY(third && third->alive());
        QVERIFY2(waitUntil([&] { return fresh->count > 2; }), "the new client never ran");

        first.reset();
        second.reset();
        QVERIFY2(!periodsRead.expired(), "what a dropped client's callback reads was freed");
        QVERIFY(third->alive());
        const int before = fresh->count;
        QVERIFY2(waitUntil([&] { return fresh->count > before + 2; }),
                 "the new client stopped running");
    }
};

QTEST_GUILESS_MAIN(TestJackClients)
#include "tst_jack_clients.moc"
