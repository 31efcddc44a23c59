#include "midi_out/module1.h"
#include "midi_out/system_output.h"
#include "ui/main_window.h"
#include "ui/message_box_reporter.h"
#include "ui/qt_settings_store.h"
#include "ui/quit_on_signal.h"
#include "ui/window_stacking.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMetaObject>
#include <QUrl>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Tessaline");
    QApplication::setApplicationName("Tessaline");

    auto output = makeSystemMidiOutput();
    // A released port is closed once the event loop has nothing else to do.
    output->setSettleRequest([&output] {
        QMetaObject::invokeMethod(
            qApp, [&output] { output->settle(); }, Qt::QueuedConnection);
    });

    MessageBoxReporter reporter;
    Module1 module(reporter);
    QtSettingsStore settings;
    QtWindowStacking stacking;
    Tessaline1 window({*output, module, settings, stacking, reporter, makeSystemMidiOutput,
                       [](const QUrl& url) { QDesktopServices::openUrl(url); }});
    reporter.setParent(&window);
    QuitOnSignal quitOnSignal([&window] { window.close(); });
    window.Load();
    const int result = app.exec();
    output->setSettleRequest({});
    return result;
}
