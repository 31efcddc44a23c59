#include "ui/linux/qt_window_stacking.h"

#include <QWidget>
#include <QWindow>

namespace {

void setOnTop(QWidget* window, bool onTop)
{
    // QWidget::setWindowFlag would recreate the native window and activate
    // it when shown again; the QWindow flag changes the state in place.
    if (!window->isVisible()) {
        window->setAttribute(Qt::WA_ShowWithoutActivating, true);
        window->show();
        window->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    if (QWindow* handle = window->windowHandle())
        handle->setFlag(Qt::WindowStaysOnTopHint, onTop);
}

}  // namespace

void QtWindowStacking::Devant(QWidget* window)
{
    setOnTop(window, true);
}

void QtWindowStacking::Pas_Devant(QWidget* window)
{
    setOnTop(window, false);
}
