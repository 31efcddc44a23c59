#pragma once

#include <QRect>

// Places and sizes are written in twips, 15 to the pixel at 96 dots per
// inch; Qt's own high-DPI scaling takes it from there.
namespace twips {

constexpr int px(int twips)
{
    return twips >= 0 ? (twips + 7) / 15 : -((-twips + 7) / 15);
}

inline QRect rect(int left, int top, int width, int height)
{
    return {px(left), px(top), px(width), px(height)};
}

}  // namespace twips
