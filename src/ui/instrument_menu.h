#pragma once

#include "controllers/instrument_list.h"

#include <QMenu>

#include <array>

class QAction;
class QActionGroup;

// "Fichiers › Instrument": the 16 General MIDI families, each a submenu of
// its 8 instruments, or on channel 10 (percussion in General MIDI) the drum
// kits under a line that says so. Every instrument and kit is a checkable
// entry and exactly one is marked, the channel's own, with its family
// marked too.
class InstrumentMenu : public QMenu {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Instrument";
    static constexpr const char* kDrumHeading = "Canal 10 : batteries";

    explicit InstrumentMenu(QWidget* parent = nullptr);

    // Offers what `channel` (1 to 16) plays, with `program` marked.
    void showChannel(int channel, int program);

    // The entry that chooses `program` on `channel`; null when that channel
    // does not offer it.
    QAction* entry(int channel, int program) const;

    QMenu* family(int index) const { return m_families.at(static_cast<std::size_t>(index)); }
    QAction* drumHeading() const { return m_drumHeading; }

signals:
    // An instrument or kit was chosen: its program, 1 to 128.
    void instrumentChosen(int program);

private:
    std::array<QMenu*, 16> m_families{};
    std::array<QAction*, 128> m_instruments{};
    std::array<QAction*, instrument_list::kDrumKits.size()> m_kits{};
    QAction* m_drumHeading = nullptr;
    QActionGroup* m_entries = nullptr;
};
