// The main window's controller list, slider and all-notes-off button.
#include "ui/accessibility.h"
#include "ui/main_window.h"
#include "ui/small_widgets.h"

#include <QComboBox>
#include <QToolButton>

void Tessaline1::wireControllers()
{
    // activated: a choice by the user, with the mouse or the arrow keys;
    // typing into the text field chooses nothing.
    connect(m_ui.Combo1, &QComboBox::activated, this, [this](int index) {
        m_controllers.entryChosen(m_ui.Combo1->itemText(index).toStdString());
        accessibility::nameSlider(m_ui, m_ui.Combo1->itemText(index));
    });
    // The program never moves the slider, so every change is the user's.
    connect(m_ui.Slider1, &QSlider::valueChanged, this,
            [this](int value) { m_controllers.sliderMoved(value); });
    connect(m_ui.Slider1, &ControllerSlider::mouseReleased, this,
            [this] { send([&] { m_controllers.Jouer_CTRL(); }); });
    connect(m_ui.Command2, &QToolButton::clicked, this,
            [this] {
                send([&] {
                    m_controllers.allNotesOff();
                    m_notes.redrawKeys();
                });
            });
}
