#pragma once

#include <QLabel>
#include <QScrollBar>
#include <QSlider>

// A value label that reports the release of any mouse button on it.
class ValueLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void mouseReleased();
protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The controller slider: reports the release of any mouse button pressed
// on it, including the right and middle ones that QSlider itself ignores.
class ControllerSlider : public QSlider {
    Q_OBJECT
public:
    explicit ControllerSlider(QWidget* parent = nullptr);
signals:
    void mouseReleased();
protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A vertical selector whose top end is its highest value: the upper arrow,
// the Up key and a click above the thumb raise it. QScrollBar puts its
// minimum at the top whatever it is told, so it holds the negated value.
class Selector : public QScrollBar {
    Q_OBJECT
public:
    Selector(int minimum, int maximum, int value, QWidget* parent = nullptr);
    int selectorValue() const { return -value(); }
    void setSelectorValue(int v) { setValue(-v); }
signals:
    void selectorChanged(int value);
};
