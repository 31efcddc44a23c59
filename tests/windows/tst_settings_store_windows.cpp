// The stored output choice in the registry, as Windows holds it: a text
// value (REG_SZ) whose text comes back exactly, leading blank included; a
// value of another type that a player's .reg file may have left never stops
// the start. The instruments likewise: text a person reads, and a value of
// another type chooses nothing.
#include "controllers/instrument_setting.h"
#include "midi_out/output_setting.h"
#include "support/stored_texts.h"
#include "ui/qt_settings_store.h"

#include <QtTest>

#include <windows.h>

#include <optional>
#include <vector>

namespace {

// Checks the settings store against the real registry of the current user, from both sides. The
// helpers raw() and writeRaw() go past the store, so a test can see the exact type and bytes it
// left, or plant a value of another type for it to read. What a test writes through the store goes
// in an inner scope, so that the store is gone before the registry is looked at, and a new one
// then reads the value back. The tests share one key, deleted before each test, so settings the
// user already has there are lost.
const wchar_t* const kProgramKey = L"Software\\Tessaline";
const wchar_t* const kOptionsKey = L"Software\\Tessaline\\Options";

struct RawValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    // Drops the trailing terminators, which registry text counts in its size: " 3" is held as 6
    // bytes, so count goes from 3 to 2. Leading blanks stay, and with no data the loop ends before
    // it reads anything.
    QString text() const
    {
        auto chars = reinterpret_cast<const wchar_t*>(data.data());
        std::size_t count = data.size() / sizeof(wchar_t);
        while (count > 0 && chars[count - 1] == L'\0')
            --count;
        return QString::fromWCharArray(chars, static_cast<int>(count));
    }
};

// Asks for the size first, then for the data; a value that cannot be read gives nullopt.
std::optional<RawValue> raw(const wchar_t* name)
{
    RawValue value;
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kOptionsKey, name, RRF_RT_ANY | RRF_NOEXPAND,
                     &value.type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    value.data.resize(size);
    if (RegGetValueW(HKEY_CURRENT_USER, kOptionsKey, name, RRF_RT_ANY | RRF_NOEXPAND,
                     &value.type, value.data.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    // The first size may leave room for an added terminator, so the size from the second call is
    // the one kept.
    value.data.resize(size);
    return value;
}

// The size is in bytes, not characters. A failed QCOMPARE here returns from this helper only: the
// test is marked failed but goes on.
void writeRaw(const wchar_t* name, DWORD type, const void* data, DWORD size)
{
    HKEY key = nullptr;
    // Creates the key when absent, as it is after init().
    QCOMPARE(RegCreateKeyExW(HKEY_CURRENT_USER, kOptionsKey, 0, nullptr, 0, KEY_SET_VALUE,
                             nullptr, &key, nullptr),
             LONG(ERROR_SUCCESS));
    QCOMPARE(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size),
             LONG(ERROR_SUCCESS));
    RegCloseKey(key);
}

}  // namespace

class TestSettingsStoreWindows : public QObject {
    Q_OBJECT
private slots:
    // Each case starts with no setting at all, as a first start does.
    void init() { RegDeleteTreeW(HKEY_CURRENT_USER, kProgramKey); }
    // init() runs only ahead of a test, so the last test's values need this to go.
    void cleanupTestCase() { RegDeleteTreeW(HKEY_CURRENT_USER, kProgramKey); }

    void roundTrip_data() { addStoredTexts(); }
    void roundTrip()
    {
        QFETCH(QString, text);
        {
            QtSettingsStore store;
            store.setValue("Options", "Sortie_Dev", text.toStdString());
        }
        const std::optional<RawValue> stored = raw(L"Sortie_Dev");
        QVERIFY(stored);
        QCOMPARE(stored->type, DWORD(REG_SZ));
        QCOMPARE(stored->text(), text);
        QtSettingsStore again;
        QCOMPARE(QString::fromStdString(again.value("Options", "Sortie_Dev").value_or("<none>")),
                 text);
    }

    void choiceIsWrittenAsText()
    {
        {
            QtSettingsStore store;
            // This read also writes: with nothing stored it gives 0 and leaves the text "0".
            QCOMPARE(int(output_setting::readAtStartup(store)), 0);
        }
        QCOMPARE(raw(L"Sortie_Dev")->text(), QString("0"));  // the first start's own text
        {
            QtSettingsStore store;
            output_setting::store(store, 3, "Périphérique MIDI « 2 »");
        }
        QCOMPARE(raw(L"Sortie_Dev")->type, DWORD(REG_SZ));
        QCOMPARE(raw(L"Sortie_Dev")->text(), QString(" 3"));
        QCOMPARE(raw(L"Sortie_Nom")->type, DWORD(REG_SZ));
        QCOMPARE(raw(L"Sortie_Nom")->text(), QString("Périphérique MIDI « 2 »"));
        QtSettingsStore again;
        QCOMPARE(int(output_setting::readAtStartup(again)), 3);
    }

    // Values of other types, as a .reg file or another tool may leave them.
    void otherTypesStartCleanly_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("index");
        const DWORD three = 3;
        QTest::newRow("a number (REG_DWORD 3)")
            << int(REG_DWORD) << QByteArray(reinterpret_cast<const char*>(&three), 4) << 3;
        // The length is given because the bytes include a zero, which would otherwise end them at
        // two.
        QTest::newRow("bytes (REG_BINARY)") << int(REG_BINARY) << QByteArray("\x01\xff\x00\x7f", 4)
                                            << 0;
        QTest::newRow("an empty number (REG_BINARY, no bytes)") << int(REG_BINARY) << QByteArray()
                                                                 << 0;
    }
    void otherTypesStartCleanly()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, data);
        QFETCH(int, index);
        writeRaw(L"Sortie_Dev", DWORD(type), data.constData(), DWORD(data.size()));
        QtSettingsStore store;
        QCOMPARE(int(output_setting::readAtStartup(store)), index);
    }

    void instrumentsAsText()
    {
        instrument_setting::Choices choices;
        // Entries count from 0 but the text counts from 1: entry 0 becomes "1:41" and entry 9
        // "10:26".
        choices[0] = 41;
        choices[9] = 26;
        {
            QtSettingsStore store;
            instrument_setting::store(store, choices);
        }
        QCOMPARE(raw(L"Instruments")->type, DWORD(REG_SZ));
        QCOMPARE(raw(L"Instruments")->text(), QString("1:41 10:26"));
        QtSettingsStore again;
        QCOMPARE(instrument_setting::read(again), choices);
    }

    void instrumentsOfOtherTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("chosen");
        const auto wide = [](const wchar_t* text, int chars) {
            return QByteArray(reinterpret_cast<const char*>(text), chars * int(sizeof(wchar_t)));
        };
        // Nine characters and the terminator make 10. The expected text is in ascending order,
        // unlike the stored one.
        QTest::newRow("text (REG_SZ)") << int(REG_SZ) << wide(L"3:25 1:41", 10) << "1:41 3:25";
        const DWORD program = 41;
        QTest::newRow("a number (REG_DWORD 41)")
            << int(REG_DWORD) << QByteArray(reinterpret_cast<const char*>(&program), 4) << "";
        // The literal is in two parts so that \0 and the 3 after it are not read as one octal
        // escape. Ten characters and the implicit terminator make 11, ending the list with two
        // zeros.
        QTest::newRow("two texts (REG_MULTI_SZ)") << int(REG_MULTI_SZ) << wide(L"1:41\0" L"3:25\0", 11)
                                                  << "";
        QTest::newRow("bytes (REG_BINARY)") << int(REG_BINARY) << QByteArray("\x01\xff\x00\x7f", 4)
                                            << "";
    }
    void instrumentsOfOtherTypes()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, data);
        QFETCH(QString, chosen);
        writeRaw(L"Instruments", DWORD(type), data.constData(), DWORD(data.size()));
        QtSettingsStore store;
        QCOMPARE(QString::fromStdString(instrument_setting::format(instrument_setting::read(store))),
                 chosen);
    }
};

QTEST_GUILESS_MAIN(TestSettingsStoreWindows)
#include "tst_settings_store_windows.moc"
