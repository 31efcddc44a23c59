#pragma once

#include "support/recording_port.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Reads what each port heard and says what went wrong with the notes:
// a Note On that no Note Off on the same port, channel and note followed
// ("never ended"), or a Note Off for a note that was not sounding there
// ("ends nothing"). A second Note On of a sounding note is a second strike,
// which the one Note Off after it ends. The whole all-notes-off series
// (2048 Note Offs, channel by channel) ends everything on its port. A port
// that went away took its notes with it: `gone` lists, for each departure,
// how many messages had been sent by then and the port.
inline QStringList noteEndingFaults(const RecordingPort::Log& log,
                                    const std::vector<std::pair<std::size_t, std::string>>& gone = {})
{
    constexpr int kSeries = 16 * 128;
    std::map<std::string, std::set<std::pair<int, int>>> sounding;  // port: (channel, note)
    QStringList faults;
    const auto name = [](int channel, int note) {
        return QString::asprintf("channel %d note %02X", channel + 1, note);
    };
    const auto isSeriesAt = [&](std::size_t at) {
        if (at + kSeries > log.sent.size())
            return false;
        for (int i = 0; i < kSeries; ++i) {
            const auto& m = log.sent[at + static_cast<std::size_t>(i)];
            if (log.sentTo[at + static_cast<std::size_t>(i)] != log.sentTo[at] || m.size() != 3 ||
                m[0] != 0x80 + i / 128 || m[1] != i % 128 || m[2] != 0)
                return false;
        }
        return true;
    };
    std::size_t departure = 0;
    for (std::size_t at = 0; at < log.sent.size(); ++at) {
        for (; departure < gone.size() && gone[departure].first <= at; ++departure)
            sounding.erase(gone[departure].second);
        const std::string& port = log.sentTo[at];
        const auto& m = log.sent[at];
        if (isSeriesAt(at)) {
            sounding.erase(port);
            at += kSeries - 1;
            continue;
        }
        if (m.size() < 3)
            continue;
        const int kind = m[0] & 0xF0;
        const std::pair<int, int> note{m[0] & 0x0F, m[1]};
        if (kind == 0x90 && m[2] != 0) {
            sounding[port].insert(note);
        } else if (kind == 0x80 || kind == 0x90) {
            if (!sounding[port].erase(note))
                faults << QString::fromStdString(port) + ": Note Off of " +
                              name(note.first, note.second) + " ends nothing";
        }
    }
    for (; departure < gone.size(); ++departure)
        sounding.erase(gone[departure].second);
    for (const auto& [port, notes] : sounding) {
        for (const auto& note : notes)
            faults << QString::fromStdString(port) + ": " + name(note.first, note.second) +
                          " never ended";
    }
    return faults;
}
