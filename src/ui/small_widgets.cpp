#include "ui/small_widgets.h"

#include <QAccessible>

#include <QMouseEvent>

void ValueLabel::mousePressEvent(QMouseEvent* event)
{
    event->accept();  // so that the release comes back here
}

void ValueLabel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    emit mouseReleased();
}

ControllerSlider::ControllerSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setRange(0, 127);
    setFocusPolicy(Qt::StrongFocus);
}

void ControllerSlider::mousePressEvent(QMouseEvent* event)
{
    QSlider::mousePressEvent(event);
    event->accept();
}

void ControllerSlider::mouseReleaseEvent(QMouseEvent* event)
{
    QSlider::mouseReleaseEvent(event);
    event->accept();
    emit mouseReleased();
}

Selector::Selector(int minimum, int maximum, int value, QWidget* parent)
    : QScrollBar(Qt::Vertical, parent)
{
    setRange(-maximum, -minimum);
    setValue(-value);
    setSingleStep(1);
    setPageStep(1);
    setFocusPolicy(Qt::StrongFocus);
    // QScrollBar's own menu is English and moves the value; the program
    // offers none.
    setContextMenuPolicy(Qt::PreventContextMenu);
    connect(this, &QScrollBar::valueChanged, this, [this](int v) {
        emit selectorChanged(-v);
        // What a screen reader announces: the value shown, not the one held.
        QAccessibleValueChangeEvent event(this, -v);
        QAccessible::updateAccessibility(&event);
    });
}
