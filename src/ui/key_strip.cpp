#include "ui/key_strip.h"

#include "ui/key_codes.h"
#include "ui/window_log.h"

#include <QKeyEvent>

KeyStrip::KeyStrip(QWidget* parent) : QFrame(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    m_releaseTimer.setSingleShot(true);
    m_releaseTimer.setInterval(kRepeatWindowMs);
    connect(&m_releaseTimer, &QTimer::timeout, this, &KeyStrip::flushRelease);
}

void KeyStrip::keyPressEvent(QKeyEvent* event)
{
    if (m_pending) {
        const bool repeatPair = m_pending->scanCode == event->nativeScanCode() &&
                                m_pending->key == event->key() &&
                                m_pending->timestamp == event->timestamp();
        if (repeatPair) {
            m_pending.reset();
            m_releaseTimer.stop();
        } else {
            flushRelease();
        }
    }
    emit keyDown(key_codes::virtualKey(*event));
    // Told once the key has played, so that telling it delays nothing.
    qCInfo(lcKeys) << "touche enfoncée" << event->nativeScanCode();
}

void KeyStrip::keyReleaseEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat() && m_repeatStyle != RepeatStyle::PressesOnly)
        return;
    flushRelease();
    const std::int16_t code = key_codes::virtualKey(*event);
    if (m_repeatStyle != RepeatStyle::UnflaggedPairs || event->timestamp() == 0) {
        release(code, event->nativeScanCode());
        return;
    }
    m_pending = PendingRelease{event->nativeScanCode(), event->key(), event->timestamp(), code};
    m_releaseTimer.start();
}

void KeyStrip::focusInEvent(QFocusEvent* event)
{
    qCInfo(lcWindow) << "les touches jouent";
    QFrame::focusInEvent(event);
}

void KeyStrip::focusOutEvent(QFocusEvent* event)
{
    flushRelease();
    QFrame::focusOutEvent(event);
}

void KeyStrip::flushRelease()
{
    m_releaseTimer.stop();
    if (!m_pending)
        return;
    const PendingRelease pending = *m_pending;
    m_pending.reset();
    release(pending.code, pending.scanCode);
}

void KeyStrip::release(std::int16_t code, quint32 scanCode)
{
    emit keyUp(code);
    qCInfo(lcKeys) << "touche relâchée" << scanCode;
}
