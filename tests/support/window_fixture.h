#pragma once

#include "midi_out/settings_store.h"
#include "support/output_fixture.h"
#include "ui/main_window.h"
#include "ui/window_stacking.h"

#include <QTest>
#include <QUrl>

#include <map>
#include <memory>

// Settings held in memory; "missing" keys are simply absent.
struct MemorySettings : SettingsStore {
    std::map<std::string, std::string> values;  // "Options/Sortie_Dev" -> text
    std::optional<std::string> value(const std::string& section, const std::string& key) override
    {
        auto it = values.find(section + "/" + key);
        if (it == values.end())
            return std::nullopt;
        return it->second;
    }
    void setValue(const std::string& section, const std::string& key,
                  const std::string& text) override
    {
        values[section + "/" + key] = text;
    }
};

struct RecordingStacking : WindowStacking {
    QStringList calls;
    void Devant(QWidget* window) override
    {
        calls << "Devant";
        if (!window->isVisible())
            window->show();
    }
    void Pas_Devant(QWidget* window) override
    {
        calls << "Pas_Devant";
        if (!window->isVisible())
            window->show();
    }
};

// The main window over fakes: recording output (three devices), settings in
// memory, recorded stacking, message boxes and opened addresses.
struct WindowFixture : OutputFixture {
    explicit WindowFixture(bool load = true, int dialogDevices = 3)
    {
        window = std::make_unique<Tessaline1>(Tessaline1Services{
            output, module, settings, stacking, reporter,
            [this, dialogDevices] {
                auto out = std::make_unique<RecordingOutput>(dialogDevices);
                dialogOutput = out.get();
                return std::unique_ptr<MidiOutput>(std::move(out));
            },
            [this](QWidget* owner, const QUrl& url) {
                opened << url.toString();
                openedOver = owner;
            }});
        if (load) {
            window->Load();
            if (window->isVisible())
                activated = QTest::qWaitForWindowActive(window.get(), 2000);
        }
    }
    ~WindowFixture()
    {
        window.reset();
    }

    MainWindowLayout& ui() { return window->ui(); }

    MemorySettings settings;
    RecordingStacking stacking;
    RecordingOutput* dialogOutput = nullptr;
    bool activated = false;
    QStringList opened;
    QWidget* openedOver = nullptr;
    std::unique_ptr<Tessaline1> window;
};
