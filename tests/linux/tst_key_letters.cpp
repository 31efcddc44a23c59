// The letters over the keys, from keymaps built here as the X server would
// hold them: the French caps exactly, and what other layouts type there.
#include "ui/linux/xkb_letters.h"

#include <QtTest>

#include <xkbcommon/xkbcommon.h>

#include <memory>

class TestKeyLetters : public QObject {
    Q_OBJECT

    static QStringList lettersOf(const char* layout, std::uint32_t group = 0,
                                 const char* variant = "")
    {
        std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(
            xkb_context_new(XKB_CONTEXT_NO_FLAGS), &xkb_context_unref);
        const xkb_rule_names names{"evdev", "pc105", layout, variant, ""};
        std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap(
            xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS),
            &xkb_keymap_unref);
        if (!keymap)
            return {"no keymap"};
        const key_letters::Letters letters = xkb_letters::forKeymap(keymap.get(), group);
        return QStringList(letters.begin(), letters.end());
    }

private slots:
    void layouts_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("letters");  // by key index, '|' between
        const QString french = QString::fromUtf8("Q|Z|S|E|D|F|T|G|Y|H|U|J|K|O|L|P|M|ù|$| *");
        QTest::newRow("French: the caps themselves") << "fr" << 0 << french;
        QTest::newRow("US") << "us" << 0 << "A|W|S|E|D|F|T|G|Y|H|U|J|K|O|L|P|;|'|]|\\";
        QTest::newRow("German: upper case umlauts")
            << "de" << 0 << QString::fromUtf8("A|W|S|E|D|F|T|G|Z|H|U|J|K|O|L|P|Ö|Ä|+|#");
        QTest::newRow("second layout of two, chosen") << "us,fr" << 1 << french;
        QTest::newRow("Russian: Cyrillic capitals")
            << "ru" << 0 << QString::fromUtf8("Ф|Ц|Ы|У|В|А|Е|П|Н|Р|Г|О|Л|Щ|Д|З|Ж|Э|Ъ|\\");
    }
    void layouts()
    {
        QFETCH(QString, layout);
        QFETCH(int, group);
        QFETCH(QString, letters);
        QCOMPARE(lettersOf(layout.toUtf8().constData(), static_cast<std::uint32_t>(group))
                     .join('|'),
                 letters);
    }

    void frenchWithoutKeymap()
    {
        const key_letters::Letters letters = key_letters::french();
        QCOMPARE(letters[0], QString("Q"));
        QCOMPARE(letters[17], QString::fromUtf8("ù"));
        QCOMPARE(letters[19], QString(" *"));
    }
};

QTEST_GUILESS_MAIN(TestKeyLetters)
#include "tst_key_letters.moc"
