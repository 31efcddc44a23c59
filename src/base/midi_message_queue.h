#pragma once

#include <boost/lockfree/spsc_queue.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// Short MIDI messages (1 to 3 bytes) from one thread to one real-time
// thread, without locks or allocation. Each message travels as one
// fixed-size record, which the reader gets whole or not at all, whatever
// sizes follow one another: a byte of one message is never read as part of
// another.
class MidiMessageQueue {
public:
    static constexpr std::size_t kLongestMessage = 3;
    // Two bursts of all notes off (2048 messages each) and then some.
    static constexpr std::size_t kCapacity = 8192;

    struct Message {
        std::uint8_t size = 0;
        std::array<std::uint8_t, kLongestMessage> bytes{};
    };

    // Writer's thread only. False when `size` is not 1 to 3, or when the
    // queue is full (nothing is queued then).
    bool push(const unsigned char* bytes, std::size_t size)
    {
        if (size == 0 || size > kLongestMessage)
            return false;
        Message message;
        message.size = static_cast<std::uint8_t>(size);
        std::copy(bytes, bytes + size, message.bytes.begin());
        if (!m_queue.push(message))
            return false;
        m_pushed.fetch_add(1, std::memory_order_release);
        return true;
    }

    // Reader's thread only. Hands the waiting messages, oldest first, to
    // `take(const Message&)`, which returns false to leave that message and
    // the ones after it for the next call.
    template <typename Take>
    void drain(Take take)
    {
        while (m_queue.read_available() > 0) {
            if (!take(m_queue.front()))
                return;
            m_queue.pop();
            m_taken.fetch_add(1, std::memory_order_release);
        }
    }

    // Messages pushed so far, and taken by the reader so far; any thread.
    // Message n (from 0) is taken by the reader as the n-th one.
    std::uint64_t pushed() const { return m_pushed.load(std::memory_order_acquire); }
    std::uint64_t taken() const { return m_taken.load(std::memory_order_acquire); }

private:
    boost::lockfree::spsc_queue<Message, boost::lockfree::capacity<kCapacity>> m_queue;
    std::atomic<std::uint64_t> m_pushed{0};
    std::atomic<std::uint64_t> m_taken{0};
};
