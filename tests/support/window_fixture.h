#pragma once

#include "support/memory_settings.h"
#include "support/output_fixture.h"
#include "ui/main_window.h"
#include "ui/window_stacking.h"

#include <QTest>
#include <QUrl>

#include <memory>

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
// memory, recorded stacking, message boxes and opened addresses. A released
// connection is let go once the event loop is idle, as in the program.
struct WindowFixture : OutputFixture {
    explicit WindowFixture(bool load = true, int dialogDevices = 3)
    {
        output.setSettleRequest([this] {
            QMetaObject::invokeMethod(
                &settleContext, [this] { output.settle(); }, Qt::QueuedConnection);
        });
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

    QObject settleContext;  // no settle runs once the fixture is gone
    MemorySettings settings;
    RecordingStacking stacking;
    RecordingOutput* dialogOutput = nullptr;
    bool activated = false;
    QStringList opened;
    QWidget* openedOver = nullptr;
    std::unique_ptr<Tessaline1> window;
};
