#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Window layouts are drawn in twips, 1/1440 inch: 15 twips make one logical pixel at 96 dots per
// inch. Qt's high-DPI scaling takes logical pixels on from there.
namespace Twips {

constexpr int kPerPixel = 15;

constexpr int toPixels(int twips)
{
    return (twips + kPerPixel / 2) / kPerPixel;
}

constexpr QRect rect(int left, int top, int width, int height)
{
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

constexpr QSize size(int width, int height)
{
    return QSize(toPixels(width), toPixels(height));
}

} // namespace Twips
