#include "ui/about_box.h"

#include "look/fonts.h"
#include "look/twips.h"
#include "ui/inner_edge.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

namespace {

// The fixed dialog border, drawn by the box itself: a window without a title
// bar gets no border from most window managers.
constexpr int kDialogBorder = 3;

QLabel* label(QWidget* parent, const QString& text, QRect place, Qt::Alignment align, QFont font)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(place.translated(2, 2));  // inside Picture1's border
    clipToInnerEdge(l);
    l->setAlignment(align | Qt::AlignTop);
    l->setFont(font);
    l->setAutoFillBackground(true);
    // Clicks go through to the box, which closes.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

}  // namespace

frmSplash::frmSplash(const QString& makerAddress, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setModal(true);
    const QSize inner(twips::px(3735), twips::px(1335));
    setFixedSize(inner + QSize(2 * kDialogBorder, 2 * kDialogBorder));
    move(twips::px(7560) - kDialogBorder, twips::px(7155) - kDialogBorder);

    auto* border = new QFrame(this);
    border->setFrameStyle(QFrame::WinPanel | QFrame::Raised);
    border->setGeometry(rect());
    border->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The inner area cuts Picture1, which is taller than it.
    auto* area = new QWidget(this);
    area->setGeometry(QRect(QPoint(kDialogBorder, kDialogBorder), inner));
    area->setAttribute(Qt::WA_TransparentForMouseEvents);

    Picture1 = new QFrame(area);
    Picture1->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    Picture1->setGeometry(twips::rect(0, 0, 3735, 1575));
    Picture1->setAutoFillBackground(true);
    Picture1->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Created bottom first: where labels overlap, Label7 lies on top.
    Label1 = label(Picture1, "Tessaline", twips::rect(1120, 0, 2055, 615), Qt::AlignLeft,
                   fonts::comic(14.25));
    Label2 = label(Picture1, "par Zemarro", twips::rect(600, 350, 2415, 200), Qt::AlignHCenter,
                   fonts::comic(8.25));
    Label3 = label(Picture1, "Le 15/04/24", twips::rect(0, 1080, 1695, 255), Qt::AlignLeft,
                   fonts::comic(6.75));
    Label4 = label(Picture1, QString::fromUtf8(kReference), twips::rect(2640, 1080, 1695, 255),
                   Qt::AlignLeft, fonts::comic(6.75));
    Label6 = label(Picture1, makerAddress, twips::rect(240, 860, 3255, 270), Qt::AlignHCenter,
                   fonts::comic(8.25));
    Label7 = label(Picture1, "Version : V1", twips::rect(600, 580, 2415, 315), Qt::AlignHCenter,
                   fonts::comic(8.25, true));
    QPalette blue = Label7->palette();
    blue.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xFF));
    Label7->setPalette(blue);
}

void frmSplash::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    accept();
}
