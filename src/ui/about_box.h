#pragma once

#include <QDialog>

class QFrame;
class QLabel;

// The About box: no title bar, at a fixed place on the screen; a click
// anywhere in it closes it. Made for each showing.
class frmSplash : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kReference = "Réf. ZM-TSL-0424";

    frmSplash(const QString& makerAddress, QWidget* parent = nullptr);

    QFrame* Picture1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
