// The letters over the keys as Windows' own calls read them from the
// keyboard layout in use (the test session's French one): each playing
// place by its scan code, what it types plain and with Shift.
#include "ui/windows/windows_letters.h"

#include <QtTest>

namespace {

bool underWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

}  // namespace

class TestKeyLettersWindows : public QObject {
    Q_OBJECT
private slots:
    void frenchLayout_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("letter");
        const QStringList french = QString::fromUtf8("Q|Z|S|E|D|F|T|G|Y|H|U|J|K|O|L|P|M|ù|$| *")
                                       .split('|');
        for (int key = 0; key < 20; ++key)
            QTest::addRow("key %d", key) << key << french.at(key);
    }
    void frenchLayout()
    {
        QFETCH(int, key);
        QFETCH(QString, letter);
        // The French layout here is Wine's own, read from the X server's.
        if (key == 17 && underWine())
            QEXPECT_FAIL("", "Wine's French layout gives the key of ù no virtual key", Abort);
        const key_letters::Letters letters = windows_letters::forLayout(GetKeyboardLayout(0));
        QCOMPARE(letters[static_cast<std::size_t>(key)], letter);
    }
};

QTEST_GUILESS_MAIN(TestKeyLettersWindows)
#include "tst_key_letters_windows.moc"
