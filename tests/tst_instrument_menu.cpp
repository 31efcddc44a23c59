// "Fichiers › Instrument" in the main window over fakes: its families and
// entries, what choosing one sends and marks, the mark following the
// channel selector, channel 10's kits, the stored choice heard again after
// a restart, a player who never chooses, and what a screen reader reads.
#include "controllers/instrument_list.h"
#include "support/window_fixture.h"
#include "ui/instrument_menu.h"
#include "ui/small_widgets.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QtTest>

namespace {

const QStringList kNote = {"90 3C 40", "80 3C 00"};

QStringList visibleTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        if (action->isVisible())
            texts << (action->isSeparator() ? "-" : action->text());
    return texts;
}

// Every marked entry of the menu, families included, by text.
QStringList marked(InstrumentMenu* menu)
{
    QStringList texts;
    const auto collect = [&texts](QMenu* m, const auto& self) -> void {
        for (QAction* action : m->actions()) {
            if (action->isChecked())
                texts << action->text();
            if (action->menu())
                self(action->menu(), self);
        }
    };
    collect(menu, collect);
    return texts;
}

// The entry of the instrument menu with this text, wherever it is.
QAction* entryNamed(InstrumentMenu* menu, const QString& text)
{
    for (QAction* action : menu->findChildren<QAction*>())
        if (action->text() == text && !action->menu())
            return action;
    return nullptr;
}

void showChannel(WindowFixture& f, int channel)
{
    f.ui().VScroll1->setSelectorValue(channel);
    QCOMPARE(f.ui().Label1->text(), QString::number(channel));
}

}  // namespace

class TestInstrumentMenu : public QObject {
    Q_OBJECT
private slots:
    void entries()
    {
        WindowFixture f;
        InstrumentMenu* menu = f.ui().instrumentMenu;
        QCOMPARE(menu->title(), QString("Instrument"));
        QCOMPARE(f.ui().M_Fichiers->actions().indexOf(menu->menuAction()),
                 f.ui().M_Fichiers->actions().indexOf(f.ui().Sortie_MIDI) + 1);
        QStringList families;
        for (auto family : instrument_list::kFamilies)
            families << QString::fromUtf8(family.data(), qsizetype(family.size()));
        QCOMPARE(visibleTexts(menu), families);
        for (int f2 = 0; f2 < 16; ++f2) {
            const QStringList texts = visibleTexts(menu->family(f2));
            QCOMPARE(texts.size(), 8);
            for (int i = 0; i < 8; ++i)
                QVERIFY(texts[i].startsWith(QString::number(f2 * 8 + i + 1) + " "));
        }
        QCOMPARE(visibleTexts(menu->family(5)).first(), QString("41 Violon"));
        QCOMPARE(marked(menu), (QStringList{"Pianos", "1 Piano acoustique"}));
    }

    void choosing_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("marks");
        QTest::newRow("41 Violon on channel 1")
            << 1 << "41 Violon" << "C0 28" << "1:41" << QStringList{"Cordes", "41 Violon"};
        QTest::newRow("41 Violon on channel 3")
            << 3 << "41 Violon" << "C2 28" << "3:41" << QStringList{"Cordes", "41 Violon"};
        QTest::newRow("the last on channel 16")
            << 16 << "128 Coup de feu" << "CF 7F" << "16:128"
            << QStringList{"Effets sonores", "128 Coup de feu"};
        QTest::newRow("the piano, chosen") << 2 << "1 Piano acoustique" << "C1 00" << "2:1"
                                           << QStringList{"Pianos", "1 Piano acoustique"};
        QTest::newRow("a kit on channel 10")
            << 10 << QString::fromUtf8("26 Boîte à rythmes TR-808") << "C9 19" << "10:26"
            << QStringList{QString::fromUtf8("26 Boîte à rythmes TR-808")};
    }
    void choosing()
    {
        QFETCH(int, channel);
        QFETCH(QString, entry);
        QFETCH(QString, sent);
        QFETCH(QString, stored);
        QFETCH(QStringList, marks);
        WindowFixture f;
        showChannel(f, channel);
        f.ui().Picture3->setFocus();
        f.clear();
        QAction* action = entryNamed(f.ui().instrumentMenu, entry);
        QVERIFY(action && action->isVisible());
        action->trigger();
        QCOMPARE(f.sent(), QStringList{sent});
        QCOMPARE(QString::fromStdString(f.settings.values["Options/Instruments"]), stored);
        QCOMPARE(marked(f.ui().instrumentMenu), marks);
        // The next note is the new instrument's, without the change again.
        pressQ(*f.window);
        QCOMPARE(f.sent().size(), 3);
        QCOMPARE(f.sent().at(1).left(2), QString::asprintf("%02X", 0x90 + channel - 1));
        QVERIFY(f.reporter.shown.empty());
    }

    // The menu always shows the instrument of the channel shown.
    void markFollowsTheChannel()
    {
        WindowFixture f;
        InstrumentMenu* menu = f.ui().instrumentMenu;
        entryNamed(menu, "41 Violon")->trigger();
        showChannel(f, 3);
        QCOMPARE(marked(menu), (QStringList{"Pianos", "1 Piano acoustique"}));
        entryNamed(menu, "26 Guitare folk")->trigger();
        showChannel(f, 1);
        QCOMPARE(marked(menu), (QStringList{"Cordes", "41 Violon"}));
        showChannel(f, 3);
        QCOMPARE(marked(menu), (QStringList{"Guitares", "26 Guitare folk"}));

        // Channel 10: its kits under a line that says why, no families.
        showChannel(f, 10);
        QStringList kits{InstrumentMenu::kDrumHeading};
        for (const auto& kit : instrument_list::kDrumKits)
            kits << QString::fromUtf8(kit.text.data(), qsizetype(kit.text.size()));
        QCOMPARE(visibleTexts(menu), kits);
        QVERIFY(!menu->drumHeading()->isEnabled());
        QCOMPARE(marked(menu), QStringList{"1 Batterie standard"});
        showChannel(f, 11);
        QCOMPARE(visibleTexts(menu).size(), 16);
        QCOMPARE(f.sent(), (QStringList{"C0 28", "C2 19"}));
    }

    // A restart: the stored instruments reach the device as it opens,
    // before the first note, once; the menu shows them.
    void restartSendsTheStoredChoice()
    {
        WindowFixture f(false);
        f.settings.values["Options/Instruments"] = "1:41 10:41";
        f.window->Load();
        pressQ(*f.window);
        QCOMPARE(f.sent(), QStringList({"C0 28", "C9 28"}) + kNote);
        QCOMPARE(marked(f.ui().instrumentMenu), (QStringList{"Cordes", "41 Violon"}));
        showChannel(f, 10);
        QCOMPARE(marked(f.ui().instrumentMenu), QStringList{"41 Batterie aux balais"});
    }

    // A stored value the program cannot read chooses nothing: the menu
    // shows the piano and nothing but the notes goes out.
    void unreadableStoredValue()
    {
        WindowFixture f(false);
        f.settings.values["Options/Instruments"] = "1:200 x 10:2 2:41:1";
        f.window->Load();
        pressQ(*f.window);
        QCOMPARE(f.sent(), kNote);
        QCOMPARE(marked(f.ui().instrumentMenu), (QStringList{"Pianos", "1 Piano acoustique"}));
        QVERIFY(f.reporter.shown.empty());
    }

    // Another device chosen in Options hears the instrument before its
    // first note.
    void anotherDeviceHearsIt()
    {
        WindowFixture f;
        entryNamed(f.ui().instrumentMenu, "41 Violon")->trigger();
        f.module.Index_Sortie = 2;  // as the dialog's OK leaves it
        f.window->sequences().selectChosenDevice();
        f.clear();
        pressQ(*f.window);
        QCOMPARE(f.output.portLog.events.back(), std::string("open Port 1"));
        QCOMPARE(f.sent(), QStringList{"C0 28"} + kNote);
    }

    // A player who never chooses: nothing but notes, nothing stored.
    void neverChosen()
    {
        WindowFixture f;
        pressQ(*f.window);
        f.module.Index_Sortie = 3;
        f.window->sequences().selectChosenDevice();
        pressQ(*f.window);
        showChannel(f, 10);
        f.ui().Picture3->setFocus();
        pressQ(*f.window);
        QCOMPARE(f.sent(), kNote + kNote + QStringList({"99 3C 40", "89 3C 00"}));
        QVERIFY(f.settings.values.find("Options/Instruments") == f.settings.values.end());
    }

    // A device that cannot take it: the one failure box of a failed send,
    // the choice marked and kept for the next device that opens.
    void failedChoiceStands()
    {
        WindowFixture f;
        f.module.Index_Sortie = -1;  // names no device
        entryNamed(f.ui().instrumentMenu, "41 Violon")->trigger();
        entryNamed(f.ui().instrumentMenu, "42 Alto")->trigger();
        QCOMPARE(f.reporter.shown.size(), std::size_t(1));
        QVERIFY(QString::fromStdString(f.reporter.shown[0])
                    .startsWith(QString::fromUtf8("Tessaline|Le message MIDI n'a pas pu être envoyé.")));
        QCOMPARE(marked(f.ui().instrumentMenu), (QStringList{"Cordes", "42 Alto"}));
        f.module.Index_Sortie = 1;
        f.clear();
        pressQ(*f.window);
        QCOMPARE(f.sent(), QStringList{"C0 29"} + kNote);
    }

    // A screen reader reads every entry by its text, and which is marked.
    void screenReader()
    {
        WindowFixture f;
        InstrumentMenu* menu = f.ui().instrumentMenu;
        entryNamed(menu, "41 Violon")->trigger();
        QAccessibleInterface* top = QAccessible::queryAccessibleInterface(menu);
        QVERIFY(top);
        int read = 0;
        const auto walk = [&read](QAccessibleInterface* node, const auto& self) -> void {
            for (int i = 0; i < node->childCount(); ++i) {
                QAccessibleInterface* child = node->child(i);
                QVERIFY(child);
                if (child->role() == QAccessible::MenuItem) {
                    QVERIFY2(!child->text(QAccessible::Name).isEmpty(), "an entry without a name");
                    ++read;
                    if (child->text(QAccessible::Name) == "41 Violon")
                        QVERIFY(child->state().checked);
                    else if (!child->text(QAccessible::Name).startsWith("Cordes"))
                        QVERIFY2(!child->state().checked,
                                 qPrintable(child->text(QAccessible::Name)));
                }
                self(child, self);
            }
        };
        walk(top, walk);
        QVERIFY2(read >= 16 + 128, qPrintable(QString::number(read)));
    }
};

QTEST_MAIN(TestInstrumentMenu)
#include "tst_instrument_menu.moc"
