#include "ui/key_strip.h"

#include "ui/key_codes.h"

#include <QKeyEvent>

KeyStrip::KeyStrip(QWidget* parent) : QFrame(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void KeyStrip::keyPressEvent(QKeyEvent* event)
{
    emit keyDown(key_codes::virtualKey(*event));
}

void KeyStrip::keyReleaseEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat())
        return;
    emit keyUp(key_codes::virtualKey(*event));
}
