#pragma once

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

// Moves a top-level window so that it stands centred on the primary screen.
inline void centreOnScreen(QWidget* window)
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}
