#include "ui/key_codes.h"

#include <QKeyEvent>

#include <array>
#include <utility>

namespace key_codes {
namespace {

// X keycode of each playing key -> the code the French layout gives it.
constexpr std::array<std::pair<quint32, std::int16_t>, 20> kByPlace = {{
    {38, 81}, {25, 90}, {39, 83}, {26, 69}, {40, 68}, {41, 70}, {28, 84},
    {42, 71}, {29, 89}, {43, 72}, {30, 85}, {44, 74}, {45, 75}, {32, 79},
    {46, 76}, {33, 80}, {47, 77}, {48, 192}, {35, 186}, {51, 220},
}};

constexpr std::int16_t kNone = 0;

}  // namespace

std::int16_t virtualKey(quint32 nativeScanCode, int qtKey)
{
    if (nativeScanCode != 0) {
        for (auto [keycode, code] : kByPlace)
            if (keycode == nativeScanCode)
                return code;
        return kNone;
    }
    // Synthesised events carry no place; go by what the key produced.
    switch (qtKey) {
    case Qt::Key_Ugrave: return 192;
    case Qt::Key_Dollar: return 186;
    case Qt::Key_Asterisk: return 220;
    default: break;
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return static_cast<std::int16_t>(qtKey);  // Qt's codes are the capitals'
    return kNone;
}

quint32 keycodeOf(int keyIndex)
{
    return kByPlace.at(static_cast<std::size_t>(keyIndex)).first;
}

std::int16_t virtualKey(const QKeyEvent& event)
{
    return virtualKey(event.nativeScanCode(), event.key());
}

}  // namespace key_codes
