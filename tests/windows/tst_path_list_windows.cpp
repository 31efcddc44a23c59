// The machine's PATH as the installer leaves it: its folder added once,
// then taken away with nothing else of the value changed, whatever the
// value held before.
#include "setup/windows/path_list.h"

#include <QtTest>

namespace {

const QString kFolder = "C:\\Program Files\\Tessaline";

std::wstring wide(const QString& text)
{
    return text.toStdWString();
}

}  // namespace

class TestPathList : public QObject {
    Q_OBJECT
private slots:
    // Added, then taken away: the value exactly as it was.
    void backAsItWas_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("added");
        QTest::newRow("Windows' own") << "%SystemRoot%\\system32;%SystemRoot%"
                                      << "%SystemRoot%\\system32;%SystemRoot%;" + kFolder;
        QTest::newRow("ending in a semicolon") << "C:\\Windows;" << "C:\\Windows;;" + kFolder;
        QTest::newRow("empty entries") << "C:\\a;;C:\\b" << "C:\\a;;C:\\b;" + kFolder;
        QTest::newRow("none") << "" << kFolder;
        QString many;
        for (int i = 0; i < 400; ++i)
            many += QString("C:\\Outils\\%1;").arg(i);
        QTest::newRow("past 4000 characters") << many << many + ";" + kFolder;
    }
    void backAsItWas()
    {
        QFETCH(QString, before);
        QFETCH(QString, added);
        const std::wstring withIt = path_list::withFolder(wide(before), wide(kFolder));
        QCOMPARE(QString::fromStdWString(withIt), added);
        QCOMPARE(QString::fromStdWString(path_list::withoutFolder(withIt, wide(kFolder))), before);
    }

    // A value that has the folder already, however written, keeps it once.
    void alreadyThere_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("as it is") << "C:\\Windows;" + kFolder;
        QTest::newRow("other case") << "c:\\program files\\TESSALINE;C:\\Windows";
        QTest::newRow("trailing backslash") << "C:\\Windows;" + kFolder + "\\";
        QTest::newRow("quoted") << "\"" + kFolder + "\";C:\\Windows";
    }
    void alreadyThere()
    {
        QFETCH(QString, path);
        QCOMPARE(QString::fromStdWString(path_list::withFolder(wide(path), wide(kFolder))), path);
        QCOMPARE(QString::fromStdWString(path_list::withoutFolder(wide(path), wide(kFolder))),
                 QString("C:\\Windows"));
    }

    // Only the folder itself goes: not a folder inside it, nor one that
    // starts with its name.
    void othersStay()
    {
        const QString path = "C:\\a;" + kFolder + "\\bin;" + kFolder + " 2;C:\\b;" + kFolder;
        QCOMPARE(QString::fromStdWString(path_list::withoutFolder(wide(path), wide(kFolder))),
                 "C:\\a;" + kFolder + "\\bin;" + kFolder + " 2;C:\\b");
    }
};

QTEST_MAIN(TestPathList)
#include "tst_path_list_windows.moc"
