#pragma once

#include <QFrame>

#include <cstdint>

// The key-capture strip: while it has the focus, the computer keyboard
// plays. X11 repeats a held key as release+press pairs; the keyboard logic
// expects repeated presses and one release, so repeated releases are
// dropped here.
class KeyStrip : public QFrame {
    Q_OBJECT
public:
    explicit KeyStrip(QWidget* parent = nullptr);

signals:
    void keyDown(std::int16_t keyCode);
    void keyUp(std::int16_t keyCode);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};
