// The stored output choice in the real per-user settings file: texts come
// back exactly, and a garbled file or a place that cannot be written never
// stops the start.
#include "midi_out/output_setting.h"
#include "support/stored_texts.h"
#include "ui/qt_settings_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestSettingsStore : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

    QString configFile() const { return m_home.path() + "/Tessaline/Tessaline.conf"; }

private slots:
    void initTestCase()
    {
        // QSettings reads XDG_CONFIG_HOME when first used.
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit());
    }

    void roundTrip_data() { addStoredTexts(); }
    void roundTrip()
    {
        QFETCH(QString, text);
        {
            QtSettingsStore store;
            store.setValue("Options", "Sortie_Dev", text.toStdString());
        }
        QVERIFY(QFile::exists(configFile()));
        QtSettingsStore again;
        QCOMPARE(QString::fromStdString(again.value("Options", "Sortie_Dev").value_or("<none>")), text);
    }

    void choiceIsWrittenWithItsBlank()
    {
        {
            QtSettingsStore store;
            output_setting::store(store, 3, "Port 2");
        }
        QFile file(configFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(file.readAll().contains("[Options]"), "group Options");
        QtSettingsStore again;
        QCOMPARE(int(output_setting::readAtStartup(again)), 3);
    }

    void garbledFileStartsOnTheDefault()
    {
        QFile file(configFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        static const char garbage[] = "\x01\x02[[[Options\nSortie_Dev\xff\xfe=\n\x00\x00garbage";
        file.write(garbage, sizeof garbage - 1);
        file.close();
        QtSettingsStore store;
        QCOMPARE(int(output_setting::readAtStartup(store)), 0);
    }

    void unwritablePlaceStartsOnTheDefault()
    {
        // The settings folder's place is taken by a plain file: nothing can
        // be written there, not even as root.
        QVERIFY(QFile::remove(configFile()));
        QVERIFY(QDir(m_home.path()).rmdir("Tessaline"));
        QFile blocker(m_home.path() + "/Tessaline");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QtSettingsStore store;
        QCOMPARE(int(output_setting::readAtStartup(store)), 0);
        output_setting::store(store, 2, "Port 1");  // dropped, silently
        QtSettingsStore again;
        QCOMPARE(int(output_setting::readAtStartup(again)), 0);
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
