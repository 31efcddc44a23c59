// The controller list and slider, and all notes off.
#include "controllers/controller_list.h"
#include "controllers/controllers.h"
#include "support/output_fixture.h"

#include <QtTest>

class TestControllers : public QObject {
    Q_OBJECT

    struct Fixture : OutputFixture {
        bool loading = false;
        Controllers controllers{sequences, view, loading};
    };

private slots:
    void controllerNumbers()
    {
        // Every entry sends the standard number of the controller it names.
        const int expected[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 20, 21, 22, 23, 50, 51, 52, 53};
        Fixture f;
        for (std::size_t i = 0; i < controller_list::kEntries.size(); ++i) {
            f.controllers.entryChosen(std::string(controller_list::kEntries[i]));
            QCOMPARE(int(f.controllers.Num_CTRL), expected[i]);
        }
        QVERIFY(f.sent().isEmpty());  // choosing sends nothing
    }

    void choiceIgnoredWhileLoading()
    {
        Fixture f;
        f.controllers.entryChosen("7 Volume");
        f.loading = true;
        f.controllers.entryChosen("53 Free");
        QCOMPARE(int(f.controllers.Num_CTRL), 7);
    }

    void controlChange_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("expected");
        QTest::newRow("volume") << "7 Volume" << 100 << "1" << "B0 07 64";
        QTest::newRow("modulation") << "1 Modulation" << 64 << "1" << "B0 01 40";
        QTest::newRow("channel 16") << "10 Pan" << 127 << "16" << "BF 0A 7F";
        // The list shows its first entry from start-up on.
        QTest::newRow("nothing chosen yet") << "" << 0 << "1" << "B0 01 00";
    }
    void controlChange()
    {
        QFETCH(QString, entry);
        QFETCH(int, value);
        QFETCH(QString, channel);
        QFETCH(QString, expected);
        Fixture f;
        if (!entry.isEmpty())
            f.controllers.entryChosen(entry.toStdString());
        if (value)
            f.controllers.sliderMoved(value);
        f.view.channel = channel.toStdString();
        f.clear();
        f.controllers.Jouer_CTRL();
        QCOMPARE(f.sent(), QStringList{expected});
        QVERIFY(f.calls().contains("ExtraWord 1536"));
        QCOMPARE(f.view.focusCount, 0);
    }

    void allNotesOff()
    {
        Fixture f;
        f.view.channel = "5";  // ignored: every channel is silenced
        f.controllers.allNotesOff();
        const QStringList sent = f.sent();
        QCOMPARE(sent.size(), 2048);
        for (int i = 0; i < 2048; ++i)
            QCOMPARE(sent[i], QString::asprintf("%02X %02X 00", 0x80 + i / 128, i % 128));
        QCOMPARE(f.calls().count("Command 1"), 1);
        QCOMPARE(f.calls().count("Command 7"), 2048);
        QCOMPARE(f.calls().count("ExtraWord 0"), 2048);
        QCOMPARE(f.view.focusCount, 1);
    }
};

QTEST_APPLESS_MAIN(TestControllers)
#include "tst_controllers.moc"
