/*
 * Picks the text drawn over a key from what its place types. shown() settles the case, blanks what
 * printable() refuses and hands the rest to asFrench(), which swaps in the table's own spelling.
 */
#include "ui/key_letters.h"

namespace key_letters {

namespace {

// By key index; the blank before * moves it clear of the $ above it.
constexpr const char* kFrench[20] = {"Q", "Z", "S", "E", "D", "F", "T", "G", "Y", "H",
                                     "U", "J", "K", "O", "L", "P", "M", "ù", "$", " *"};

bool printable(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (!c.isPrint() || c.isSpace())
            return false;
    return true;
}

}  // namespace

Letters french()
{
    Letters letters;
    for (int i = 0; i < 20; ++i)
        letters[static_cast<std::size_t>(i)] = QString::fromUtf8(kFrench[i]);
    return letters;
}

QString shown(int keyIndex, const QString& plain, const QString& shifted)
{
    // Plain a with A gives A; ù with % stays ù, because the capital of ù is Ù.
    const bool hasCapital = shifted != plain && plain.toUpper() == shifted;
    const QString letter = hasCapital ? shifted : plain;
    return printable(letter) ? asFrench(keyIndex, letter) : QString();
}

QString asFrench(int keyIndex, const QString& letter)
{
    const QString frenchLetter = QString::fromUtf8(kFrench[keyIndex]);
    // The cap is trimmed only to compare: a typed * matches " *" and comes back with its blank.
    return !letter.isEmpty() && letter == frenchLetter.trimmed() ? frenchLetter : letter;
}

}  // namespace key_letters
