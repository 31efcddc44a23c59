// The stored output choice and instruments in the real per-user settings
// file: texts come back exactly, the instruments read as a person wrote
// them and a value of another type chooses nothing, and a garbled file or a
// place that cannot be written never stops the start.
#include "controllers/instrument_setting.h"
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

    void instrumentsAsAPersonReadsThem()
    {
        instrument_setting::Choices choices;
        choices[0] = 41;
        choices[9] = 26;
        {
            QtSettingsStore store;
            instrument_setting::store(store, choices);
        }
        QFile file(configFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(file.readAll().contains("Instruments=1:41 10:26"), "one line, as written");
        QtSettingsStore again;
        QCOMPARE(instrument_setting::read(again), choices);
    }

    // Written by hand or by another program: Qt reads some lines as values
    // that are not text at all; those choose nothing.
    void instrumentsOfAnotherType_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("plain") << QByteArray("Instruments=3:25 1:41") << "1:41 3:25";
        QTest::newRow("quoted") << QByteArray("Instruments=\"1:41\"") << "1:41";
        QTest::newRow("a list") << QByteArray("Instruments=1:41, 3:25") << "";
        QTest::newRow("a number") << QByteArray("Instruments=41") << "";
        QTest::newRow("a size") << QByteArray("Instruments=@Size(1 41)") << "";
        QTest::newRow("a rectangle") << QByteArray("Instruments=@Rect(1 41 3 25)") << "";
        QTest::newRow("a group, not a value") << QByteArray("[Options/Instruments]\n1=41") << "";
    }
    void instrumentsOfAnotherType()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, chosen);
        QFile file(configFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Options]\nSortie_Dev=\" 1\"\n" + line + "\n");
        file.close();
        QtSettingsStore store;
        QCOMPARE(QString::fromStdString(instrument_setting::format(instrument_setting::read(store))),
                 chosen);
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
