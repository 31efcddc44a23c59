/*
 * Builds a fixed-size dialog over the shared device index. Each showing refills the list from the
 * output and selects the current entry. Two signals keep m_typed telling whether the text field
 * still stands for a row of the list. OK then writes the row's index and name to the settings and
 * to the shared module, from which the next opening of the output takes them.
 */
#include "midi_out/options_dialog.h"

#include "look/fonts.h"
#include "look/screen_place.h"
#include "look/twips.h"
#include "midi_out/device_list.h"
#include "midi_out/midi_output.h"
#include "midi_out/module1.h"
#include "midi_out/output_setting.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <stdexcept>

namespace {

// A group box's children are placed from its inner corner, below its title.
void placeIn(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(twips::rect(left, top, width, height));
}

}  // namespace

Options::Options(Module1& module, SettingsStore& settings, std::unique_ptr<MidiOutput> output,
                 QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_module(module),
      m_settings(settings),
      MIDIOutput1(std::move(output))
{
    setWindowTitle("Options");
    setFixedSize(twips::px(5940), twips::px(1275));

    Frame5 = new QGroupBox("Interface MIDI", this);
    placeIn(Frame5, 120, 120, 4335, 975);
    ComboMidiOut = new QComboBox(Frame5);
    ComboMidiOut->setEditable(true);
    // Typed text never becomes an entry: the rows keep matching the device entries one to one, so
    // a row number can serve as Index_Sortie.
    ComboMidiOut->setInsertPolicy(QComboBox::NoInsert);
    placeIn(ComboMidiOut, 240, 240, 3975, 315);
    SortieMidiLabel = new QLabel("Sortie Midi", Frame5);
    SortieMidiLabel->setAlignment(Qt::AlignCenter);
    SortieMidiLabel->setFont(fonts::verdana(8.25));
    placeIn(SortieMidiLabel, 1320, 720, 1455, 255);

    OKButton = new QPushButton("OK", this);
    placeIn(OKButton, 4560, 240, 1215, 375);
    CancelButton = new QPushButton("Annuler", this);
    placeIn(CancelButton, 4560, 720, 1215, 375);
    // Neither button answers Enter on its own.
    for (QPushButton* button : {OKButton, CancelButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    setTabOrder(OKButton, CancelButton);
    setTabOrder(CancelButton, ComboMidiOut);

    connect(OKButton, &QPushButton::clicked, this, &Options::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited fires for the user's edits only, not when clear or setCurrentIndex changes the
    // text, so filling the list leaves m_typed false. Picking a row afterwards makes the row count
    // again.
    connect(ComboMidiOut->lineEdit(), &QLineEdit::textEdited, this, [this] { m_typed = true; });
    connect(ComboMidiOut, &QComboBox::activated, this, [this] { m_typed = false; });
}

// Defined here because the header only forward-declares MidiOutput, and unique_ptr needs the full
// type to delete it.
Options::~Options() = default;

void Options::showEvent(QShowEvent* event)
{
    // Done at the first showing only, so that a later one does not undo a move by the user.
    if (!m_centred) {
        centreOnScreen(this);
        m_centred = true;
    }
    fillList();
    OKButton->setFocus(Qt::TabFocusReason);  // the first stop of the tab order
    QDialog::showEvent(event);
}

void Options::fillList()
{
    ComboMidiOut->clear();
    m_typed = false;
    try {
        for (const std::string& name : device_list::names(*MIDIOutput1))
            ComboMidiOut->addItem(QString::fromStdString(name));
        // Entry 0 is the default device, so n devices give entries 0..n. With 2 devices, index 2
        // is the last entry and stays, while 3 falls back to 0 without an error report.
        if (MIDIOutput1->DeviceCount() < m_module.Index_Sortie) {
            ComboMidiOut->setCurrentIndex(0);
            m_module.Index_Sortie = 0;
        } else if (m_module.Index_Sortie < -1 || m_module.Index_Sortie >= ComboMidiOut->count()) {
            // Below -1 names no entry; past the end, a device came in
            // between the two counts and the list no longer fits.
            throw std::out_of_range("no such entry");
        } else {
            // An index of -1, left by an OK without a chosen row, also comes here and shows no
            // selection.
            ComboMidiOut->setCurrentIndex(m_module.Index_Sortie);
        }
    } catch (...) {
        ComboMidiOut->setCurrentIndex(-1);
        m_module.Erreur_Sortie();
    }
}

void Options::OKButton_Click()
{
    // Typing can leave currentIndex on the row chosen before, so m_typed decides: edited text
    // stores -1 and an empty name.
    const int selected = m_typed ? -1 : ComboMidiOut->currentIndex();
    m_module.Index_Sortie = static_cast<std::int16_t>(selected);
    const QString name = selected >= 0 ? ComboMidiOut->itemText(selected) : QString();
    output_setting::store(m_settings, m_module.Index_Sortie, name.toStdString());
    m_module.chosenName = name.toStdString();
    accept();
}
