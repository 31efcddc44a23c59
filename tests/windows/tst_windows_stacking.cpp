// "Devant" on Windows: the window topmost as Windows itself tells it
// (WS_EX_TOPMOST), and still so after Qt changes the window's flags, which
// makes Qt apply its own idea of the stacking again; "Pas_Devant" likewise
// stays.
#include "ui/windows/windows_stacking.h"

#include <QWidget>
#include <QWindow>
#include <QtTest>

#include <windows.h>

namespace {

bool topmost(QWidget& window)
{
    const auto handle = reinterpret_cast<HWND>(window.winId());
    return (GetWindowLongPtrW(handle, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

// A change of flags of the kind Qt makes, through the native window or
// through the widget (which gives it a new native window).
void changeFlags(QWidget& window, const QString& how)
{
    if (how == "native window") {
        QWindow* native = window.windowHandle();
        native->setFlags(native->flags() ^ Qt::WindowContextHelpButtonHint);
    } else {
        window.setWindowFlags(window.windowFlags() ^ Qt::WindowContextHelpButtonHint);
        window.show();
    }
}

}  // namespace

class TestWindowsStacking : public QObject {
    Q_OBJECT
private slots:
    void survivesQtsFlags_data()
    {
        QTest::addColumn<bool>("onTop");
        QTest::addColumn<QString>("how");
        for (bool onTop : {true, false})
            for (const char* how : {"native window", "widget"})
                QTest::addRow("%s, flags of the %s", onTop ? "Devant" : "Pas_Devant", how)
                    << onTop << QString(how);
    }
    void survivesQtsFlags()
    {
        QFETCH(bool, onTop);
        QFETCH(QString, how);
        QWidget window;
        window.resize(198, 190);
        WindowsStacking stacking;
        stacking.Devant(&window);  // shows it
        QVERIFY(window.isVisible());
        if (!onTop)
            stacking.Pas_Devant(&window);
        QCOMPARE(topmost(window), onTop);
        changeFlags(window, how);
        QVERIFY(window.isVisible());
        QCOMPARE(topmost(window), onTop);
        changeFlags(window, how);
        QCOMPARE(topmost(window), onTop);
    }
};

QTEST_MAIN(TestWindowsStacking)
#include "tst_windows_stacking.moc"
