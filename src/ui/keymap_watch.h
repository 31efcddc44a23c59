#pragma once

#include "ui/key_letters.h"

#include <QObject>

// Follows the player's keyboard layout and tells what the 20 playing places
// type in it. Each platform has its own (ui/linux, ui/windows);
// platform::watchKeymap() makes the one there is.
class KeymapWatch : public QObject {
    Q_OBJECT
public:
    const key_letters::Letters& letters() const { return m_letters; }

signals:
    void lettersChanged(const key_letters::Letters& letters);

protected:
    KeymapWatch() : m_letters(key_letters::french()) {}

    // Emits lettersChanged when they differ from those shown.
    void setLetters(const key_letters::Letters& letters)
    {
        if (letters == m_letters)
            return;
        m_letters = letters;
        emit lettersChanged(m_letters);
    }

private:
    key_letters::Letters m_letters;
};
