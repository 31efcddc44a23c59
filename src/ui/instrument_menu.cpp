/*
 * Builds all the entries once, then shows, hides and marks them to suit a channel. Each entry
 * carries its program number as data, which instrumentChosen passes on when the user picks it.
 * showChannel() swaps the instrument families for the drum kits on the drum channel and uses
 * entry() to find the one to mark.
 */
#include "ui/instrument_menu.h"

#include "controllers/instrument_list.h"

#include <QActionGroup>

namespace {

QString text(std::string_view entry)
{
    // A string_view need not end in a zero, so its length is passed along.
    return QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size()));
}

}  // namespace

InstrumentMenu::InstrumentMenu(QWidget* parent) : QMenu(kTitle, parent)
{
    using namespace instrument_list;
    m_entries = new QActionGroup(this);
    m_entries->setExclusive(true);
    // Marked as their entries are, one at a time: the family of the mark
    // shows before its submenu opens.
    auto* families = new QActionGroup(this);
    families->setExclusive(true);
    for (std::size_t f = 0; f < kFamilies.size(); ++f) {
        QMenu* family = addMenu(text(kFamilies[f]));
        family->menuAction()->setCheckable(true);
        families->addAction(family->menuAction());
        // kInstruments runs family after family, kPerFamily entries each. Programs count from 1,
        // so index 0 is stored as program 1.
        for (std::size_t i = f * kPerFamily; i < (f + 1) * kPerFamily; ++i) {
            QAction* entry = family->addAction(text(kInstruments[i]));
            entry->setCheckable(true);
            entry->setData(static_cast<int>(i) + 1);
            m_entries->addAction(entry);
            m_instruments[i] = entry;
        }
        m_families[f] = family;
    }
    // Channel 10's own entries: none of the 128 instruments, which General
    // MIDI does not play there, but its kits.
    m_drumHeading = addAction(kDrumHeading);
    m_drumHeading->setEnabled(false);
    for (std::size_t k = 0; k < kDrumKits.size(); ++k) {
        QAction* entry = addAction(text(kDrumKits[k].text));
        entry->setCheckable(true);
        entry->setData(kDrumKits[k].program);
        m_entries->addAction(entry);
        m_kits[k] = entry;
    }
    // setChecked() does not cause `triggered`, so showChannel() can move the mark without
    // announcing a choice.
    connect(m_entries, &QActionGroup::triggered, this,
            [this](QAction* entry) { emit instrumentChosen(entry->data().toInt()); });
    showChannel(1, kDefaultProgram);
}

QAction* InstrumentMenu::entry(int channel, int program) const
{
    using namespace instrument_list;
    if (!offered(channel, program))
        return nullptr;
    if (channel != kDrumChannel)
        return m_instruments[static_cast<std::size_t>(program - 1)];
    // A kit is found by the program in its data, not by its position as an instrument is.
    for (QAction* kit : m_kits)
        if (kit->data().toInt() == program)
            return kit;
    return nullptr;
}

void InstrumentMenu::showChannel(int channel, int program)
{
    using namespace instrument_list;
    const bool drums = channel == kDrumChannel;
    for (QMenu* family : m_families) {
        family->menuAction()->setVisible(!drums);
        // Families have a group of their own, so marking a kit would not clear the family's mark.
        if (drums)
            family->menuAction()->setChecked(false);
    }
    m_drumHeading->setVisible(drums);
    for (QAction* kit : m_kits)
        kit->setVisible(drums);
    if (QAction* marked = entry(channel, program)) {
        // Instruments and kits share one exclusive group, so this also clears the previous mark.
        marked->setChecked(true);
        if (!drums)
            m_families[static_cast<std::size_t>((program - 1) / kPerFamily)]
                ->menuAction()
                ->setChecked(true);
    }
}
