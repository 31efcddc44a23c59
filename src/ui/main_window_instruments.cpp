// The main window's instrument menu.
#include "ui/instrument_menu.h"
#include "ui/main_window.h"
#include "ui/small_widgets.h"

void Tessaline1::wireInstruments()
{
    connect(m_ui.instrumentMenu, &InstrumentMenu::instrumentChosen, this, [this](int program) {
        send([&] { m_instruments.choose(program); });
        // The choice stands even when the device did not take it.
        showInstrument();
    });
    // Connected after the channel label's own update, which it reads.
    connect(m_ui.VScroll1, &Selector::selectorChanged, this, [this] { showInstrument(); });
}

void Tessaline1::showInstrument()
{
    const int channel = m_instruments.channel();
    m_ui.instrumentMenu->showChannel(channel, m_instruments.programOf(channel));
}
