#pragma once

#include <QFrame>
#include <QTimer>

#include <cstdint>
#include <optional>

// The key-capture strip: while it has the focus, the computer keyboard
// plays. The keyboard logic expects a held key as repeated presses and one
// release. X11 repeats a held key as release+press pairs; Qt flags most of
// them as auto-repeat, but not a pair whose press has not reached the
// program yet when the release is read. So a release is held back for a
// few milliseconds, and dropped if a press of the same key with the same
// time stamp follows: that pair was the repeat. Events without a time stamp
// (made by the program, not the window system) are taken as they come.
class KeyStrip : public QFrame {
    Q_OBJECT
public:
    static constexpr int kRepeatWindowMs = 10;

    explicit KeyStrip(QWidget* parent = nullptr);

signals:
    void keyDown(std::int16_t keyCode);
    void keyUp(std::int16_t keyCode);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct PendingRelease {
        quint32 scanCode;
        int key;
        ulong timestamp;
        std::int16_t code;
    };
    void flushRelease();

    std::optional<PendingRelease> m_pending;
    QTimer m_releaseTimer;
};
