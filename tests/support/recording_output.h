#pragma once

#include "midi_out/midi_output.h"
#include "support/recording_port.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The output component over in-memory ports, recording every member access
// and command in order ("DeviceCount", "DeviceIndex -1", "Command 1", ...).
// failAtCommand makes that command number throw once, before it runs.
// Built before the component so that its ports can point into it.
struct RecordingStorage {
    RecordingPort::Log portLog;
    std::vector<RecordingPort*> families;
};

class RecordingOutput : private RecordingStorage, public MidiOutput {
public:
    using RecordingStorage::portLog;

    explicit RecordingOutput(int devices = 3)
        : RecordingOutput(makeNames(devices))
    {
    }

    explicit RecordingOutput(const std::vector<std::string>& names)
        : RecordingOutput(Families{{"TEST", names}})
    {
    }

    // Several families of ports, in this order, each with its tag and names
    // (as ALSA's and JACK's on Linux).
    using Families = std::vector<std::pair<std::string, std::vector<std::string>>>;
    explicit RecordingOutput(const Families& families)
        : MidiOutput(std::make_unique<RecordingPort>(portLog, std::vector<std::string>{"Default"}),
                     makePorts(portLog, families, RecordingStorage::families))
    {
    }

    int DeviceCount() override
    {
        calls.push_back("DeviceCount");
        return MidiOutput::DeviceCount();
    }
    void DeviceIndex(int device) override
    {
        calls.push_back("DeviceIndex " + std::to_string(device));
        MidiOutput::DeviceIndex(device);
    }
    std::string DeviceName() override
    {
        calls.push_back("DeviceName");
        return MidiOutput::DeviceName();
    }
    void Command(int command) override
    {
        calls.push_back("Command " + std::to_string(command));
        if (command == failAtCommand) {
            failAtCommand = 0;
            throw MidiOutputError("scripted failure");
        }
        MidiOutput::Command(command);
    }
    int PortState() override
    {
        calls.push_back("PortState");
        return MidiOutput::PortState();
    }
    void Status(int v) override { calls.push_back("Status " + std::to_string(v)); MidiOutput::Status(v); }
    void Data1(int v) override { calls.push_back("Data1 " + std::to_string(v)); MidiOutput::Data1(v); }
    void Data2(int v) override { calls.push_back("Data2 " + std::to_string(v)); MidiOutput::Data2(v); }
    void ExtraWord(int v) override { calls.push_back("ExtraWord " + std::to_string(v)); MidiOutput::ExtraWord(v); }

    // The devices 0.. (not the default one); with several families, the
    // first family's, or family `i`.
    RecordingPort& ports(std::size_t i = 0) { return *RecordingStorage::families.at(i); }

    std::vector<std::string> calls;
    int failAtCommand = 0;

private:
    static std::vector<std::string> makeNames(int devices)
    {
        std::vector<std::string> names;
        for (int i = 0; i < devices; ++i)
            names.push_back("Port " + std::to_string(i));
        return names;
    }
    static std::vector<std::unique_ptr<PortBackend>> makePorts(RecordingPort::Log& log,
                                                               const Families& families,
                                                               std::vector<RecordingPort*>& raw)
    {
        std::vector<std::unique_ptr<PortBackend>> ports;
        for (const auto& [family, names] : families) {
            auto port = std::make_unique<RecordingPort>(log, names, family);
            raw.push_back(port.get());
            ports.push_back(std::move(port));
        }
        return ports;
    }
};
