// The queue that carries messages to a real-time thread: 1-, 2- and 3-byte
// messages mixed, written and read at once by two threads, around the
// queue's end many times over, must come out whole and in order.
#include "base/midi_message_queue.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Message n of a run: its size cycles 3, 2, 1, 2, 3, 3, 1 ... (an order
// that no record size divides), its bytes tell n apart.
std::vector<unsigned char> messageNumber(std::uint64_t n)
{
    static constexpr std::size_t kSizes[] = {3, 2, 1, 2, 3, 3, 1};
    const std::size_t size = kSizes[n % std::size(kSizes)];
    std::vector<unsigned char> bytes(size);
    bytes[0] = static_cast<unsigned char>(0x80 | (n % 0x70));
    for (std::size_t i = 1; i < size; ++i)
        bytes[i] = static_cast<unsigned char>((n >> (7 * i)) & 0x7F);
    return bytes;
}

}  // namespace

class TestMidiMessageQueue : public QObject {
    Q_OBJECT

private slots:
    void mixedSizesComeOutWholeAndInOrder()
    {
        // Many times the queue's size, so that writes meet the reader
        // everywhere in it.
        constexpr std::uint64_t kMessages = 40 * MidiMessageQueue::kCapacity;
        auto queue = std::make_unique<MidiMessageQueue>();
        std::atomic<bool> writing{true};
        std::thread writer([&] {
            for (std::uint64_t n = 0; n < kMessages;) {
                const auto bytes = messageNumber(n);
                if (queue->push(bytes.data(), bytes.size()))
                    ++n;
            }
            writing = false;
        });
        std::uint64_t read = 0;
        QString wrong;
        while (read < kMessages && wrong.isEmpty()) {
            queue->drain([&](const MidiMessageQueue::Message& message) {
                const auto expected = messageNumber(read);
                const std::vector<unsigned char> got(message.bytes.begin(),
                                                     message.bytes.begin() + message.size);
                if (got != expected && wrong.isEmpty())
                    wrong = QString("message %1 came out as %2, not %3")
                                .arg(read)
                                .arg(QByteArray(reinterpret_cast<const char*>(got.data()),
                                                qsizetype(got.size()))
                                         .toHex(' '))
                                .arg(QByteArray(reinterpret_cast<const char*>(expected.data()),
                                                qsizetype(expected.size()))
                                         .toHex(' '));
                ++read;
                return true;
            });
            if (!writing && queue->taken() == queue->pushed())
                break;
        }
        writer.join();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(read, kMessages);
        QCOMPARE(queue->pushed(), kMessages);
        QCOMPARE(queue->taken(), kMessages);
    }

    // A reader that cannot take a message now (a full period's buffer)
    // finds it first the next time; a full queue takes nothing of a
    // message; sizes a MIDI short message cannot have are refused.
    void leftMessagesAndFullQueue()
    {
        auto queue = std::make_unique<MidiMessageQueue>();
        const unsigned char noteOn[] = {0x90, 60, 64};
        const unsigned char program[] = {0xC0, 40};
        QVERIFY(queue->push(noteOn, 3));
        QVERIFY(queue->push(program, 2));
        int calls = 0;
        queue->drain([&](const MidiMessageQueue::Message&) { return ++calls > 1; });
        QCOMPARE(queue->taken(), std::uint64_t(0));
        std::vector<int> sizes;
        queue->drain([&](const MidiMessageQueue::Message& message) {
            sizes.push_back(message.size);
            return true;
        });
        QCOMPARE(sizes, (std::vector<int>{3, 2}));

        std::uint64_t pushed = 2;
        while (queue->push(program, 2))
            ++pushed;
        QCOMPARE(pushed, 2 + MidiMessageQueue::kCapacity);
        QVERIFY(!queue->push(noteOn, 3));
        QCOMPARE(queue->pushed(), pushed);

        QVERIFY(!queue->push(noteOn, 0));
        const unsigned char four[] = {0x90, 60, 64, 0};
        QVERIFY(!queue->push(four, 4));
    }
};

QTEST_GUILESS_MAIN(TestMidiMessageQueue)
#include "tst_midi_message_queue.moc"
