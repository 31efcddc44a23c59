#include "ui/accessibility.h"

#include "ui/key_strip.h"
#include "ui/main_window_layout.h"
#include "ui/piano_key.h"
#include "ui/small_widgets.h"

#include <QAccessibleWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>

namespace accessibility {

namespace {

constexpr const char* kPitches[12] = {"Do",       "Do dièse", "Ré",       "Ré dièse",
                                      "Mi",       "Fa",       "Fa dièse", "Sol",
                                      "Sol dièse", "La",      "La dièse", "Si"};

// A piano key: a button that a press action strikes, pressed while it sounds.
class KeyAccessible : public QAccessibleWidget {
public:
    explicit KeyAccessible(PianoKey* key) : QAccessibleWidget(key, QAccessible::Button) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.pressed = key()->isSounding();
        return s;
    }
    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            key()->strike();
        else
            QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    PianoKey* key() const { return static_cast<PianoKey*>(widget()); }
};

// A selector shows the value it stands for, not the negated one it holds.
class SelectorAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SelectorAccessible(Selector* selector)
        : QAccessibleWidget(selector, QAccessible::ScrollBar)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString::number(selector()->selectorValue());
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return selector()->selectorValue(); }
    void setCurrentValue(const QVariant& value) override
    {
        selector()->setSelectorValue(value.toInt());
    }
    QVariant maximumValue() const override { return -selector()->minimum(); }
    QVariant minimumValue() const override { return -selector()->maximum(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    Selector* selector() const { return static_cast<Selector*>(widget()); }
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (className == QLatin1String("PianoKey"))
        return new KeyAccessible(static_cast<PianoKey*>(object));
    if (className == QLatin1String("Selector"))
        return new SelectorAccessible(static_cast<Selector*>(object));
    return nullptr;
}

}  // namespace

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

const char* pitchName(std::uint8_t note)
{
    return kPitches[note % 12];
}

void nameKeys(MainWindowLayout& ui, std::uint8_t base)
{
    for (int i = 0; i < 20; ++i) {
        const int note = base + i;
        ui.Command1[static_cast<std::size_t>(i)]->setAccessibleName(
            QString("%1 %2").arg(QString::fromUtf8(pitchName(static_cast<std::uint8_t>(note))))
                .arg(note / 12 - 2));
    }
}

void nameControls(MainWindowLayout& ui, std::uint8_t base)
{
    ui.Picture3->setAccessibleName("Clavier de l'ordinateur");
    ui.Picture3->setAccessibleDescription(
        "Les touches du clavier jouent tant que cette bande a le focus.");
    ui.Picture4->setAccessibleName("Clavier de piano");
    ui.VScroll1->setAccessibleName("Canal");
    ui.VScroll2->setAccessibleName("Vélocité");
    ui.VScroll4->setAccessibleName("Octave");
    ui.Label1->setAccessibleName("Canal");
    ui.Label2->setAccessibleName("Vélocité");
    ui.Label5->setAccessibleName("Octave");
    ui.DevantX->setAccessibleName("Devant");
    ui.DevantX->setAccessibleDescription("La fenêtre reste devant les autres.");
    ui.Command2->setAccessibleName("Arrêter toutes les notes");
    ui.Command2->setAccessibleDescription(ui.Command2->toolTip());
    ui.Combo1->setAccessibleName("Contrôleur");
    ui.Slider1->setAccessibleName("Valeur du contrôleur");
    ui.Slider1->setAccessibleDescription(
        "Le contrôleur choisi est envoyé quand le bouton de la souris est relâché.");
    nameKeys(ui, base);
}

}  // namespace accessibility
