#pragma once

#include <QDialog>

#include <memory>

class MidiOutput;
class Module1;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class SettingsStore;

// The output device dialog. Its own output instance only counts and names
// the devices; it never opens one. The list is built anew at each showing.
// OK stores the chosen entry; "Annuler" and the close box change nothing.
class Options : public QDialog {
    Q_OBJECT
public:
    Options(Module1& module, SettingsStore& settings, std::unique_ptr<MidiOutput> output,
            QWidget* parent = nullptr);
    ~Options() override;

    QGroupBox* Frame5 = nullptr;
    QComboBox* ComboMidiOut = nullptr;
    QLabel* SortieMidiLabel = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // Fills the list from the output and selects the chosen entry.
    void fillList();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OKButton_Click();

    Module1& m_module;
    SettingsStore& m_settings;
    std::unique_ptr<MidiOutput> MIDIOutput1;
    bool m_centred = false;
    bool m_typed = false;  // the user typed into the list's text field
};
