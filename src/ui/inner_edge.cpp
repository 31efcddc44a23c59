#include "ui/inner_edge.h"

#include <QFrame>
#include <QRegion>

void clipToInnerEdge(QWidget* child)
{
    QWidget* parent = child->parentWidget();
    if (!parent)
        return;
    const auto* frame = qobject_cast<const QFrame*>(parent);
    const QRect inner = frame ? frame->contentsRect() : parent->rect();
    const QRect place = child->geometry();
    if (inner.contains(place)) {
        child->clearMask();
        return;
    }
    const QRect visible = inner.intersected(place).translated(-place.topLeft());
    // An empty region would mean "no mask": a child wholly on the border
    // gets a mask that lies outside it.
    child->setMask(visible.isEmpty() ? QRegion(-1, -1, 1, 1) : QRegion(visible));
}
