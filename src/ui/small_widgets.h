#pragma once

#include <QLabel>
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
