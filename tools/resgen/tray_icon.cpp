#include "tools/resgen/tray_icon.h"

#include <algorithm>
#include <cmath>

namespace veltrane::resgen {
namespace {

struct Color {
    double r, g, b, a;  // premultiplied, 0..1
};

Color over(Color top, Color bottom) {
    double k = 1 - top.a;
    return {top.r + bottom.r * k, top.g + bottom.g * k, top.b + bottom.b * k, top.a + bottom.a * k};
}

Color opaque(double r, double g, double b, double alpha = 1) {
    return {r / 255 * alpha, g / 255 * alpha, b / 255 * alpha, alpha};
}

bool insideRoundedRect(double x, double y, double left, double top, double right, double bottom,
                       double radius) {
    if (x < left || x > right || y < top || y > bottom) {
        return false;
    }
    double cx = std::clamp(x, left + radius, right - radius);
    double cy = std::clamp(y, top + radius, bottom - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

bool insideCircle(double x, double y, double cx, double cy, double r) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

bool insideEllipse(double x, double y, double cx, double cy, double rx, double ry) {
    double dx = (x - cx) / rx;
    double dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1;
}

// One person: a round head over rounded shoulders cut flat at `baseY`.
struct Person {
    double headX, headY, headR;
    double bodyX, bodyY, bodyRx, bodyRy, baseY;

    bool contains(double x, double y, double grow = 0) const {
        if (insideCircle(x, y, headX, headY, headR + grow)) {
            return true;
        }
        return y <= baseY + grow && insideEllipse(x, y, bodyX, bodyY, bodyRx + grow, bodyRy + grow);
    }
};

Color shade(double x, double y, int width, int height) {
    const double left = 2, top = 1, right = width - 2, bottom = height - 1;
    if (!insideRoundedRect(x, y, left, top, right, bottom, 24)) {
        return {0, 0, 0, 0};
    }
    // Vertical gradient of the brand blue.
    double t = (y - top) / (bottom - top);
    Color c = opaque(36 + (0 - 36) * t, 158 + (118 - 158) * t, 255 + (228 - 255) * t);

    const double cx = width / 2.0;
    const Person centre{cx, 46, 15, cx, 101, 31, 29, 97};
    const Person leftOne{cx - 30, 54, 11, cx - 32, 96, 22, 21, 92};
    const Person rightOne{cx + 30, 54, 11, cx + 32, 96, 22, 21, 92};

    // The side figures sit behind the centre one, parted from it by a thin gap.
    if ((leftOne.contains(x, y) || rightOne.contains(x, y)) && !centre.contains(x, y, 3.5)) {
        c = over(opaque(255, 255, 255, 0.78), c);
    }
    if (centre.contains(x, y)) {
        c = opaque(255, 255, 255);
    }
    return c;
}

// Paints the drawing (made for drawWidth x drawHeight) into a width x height picture: picture
// pixel (x, y) covers drawing units [x * scale, (x + 1) * scale) across, shifted by `shiftY`
// down; `grid` x `grid` samples per pixel.
RgbaImage paint(int width, int height, int drawWidth, int drawHeight, double scale, double shiftY,
                int grid) {
    RgbaImage image{width, height,
                    std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Color sum{0, 0, 0, 0};
            for (int sy = 0; sy < grid; ++sy) {
                for (int sx = 0; sx < grid; ++sx) {
                    Color c =
                        shade((x + (sx + 0.5) / grid) * scale,
                              (y + (sy + 0.5) / grid) * scale - shiftY, drawWidth, drawHeight);
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a + c.a};
                }
            }
            const double n = static_cast<double>(grid) * grid;
            double a = sum.a / n;
            std::uint8_t* p = image.pixel(x, y);
            auto channel = [&](double premultiplied) {
                double straight = a > 0 ? premultiplied / n / a : 0;
                return static_cast<std::uint8_t>(std::lround(std::clamp(straight, 0.0, 1.0) * 255));
            };
            p[0] = channel(sum.r);
            p[1] = channel(sum.g);
            p[2] = channel(sum.b);
            p[3] = static_cast<std::uint8_t>(std::lround(std::clamp(a, 0.0, 1.0) * 255));
        }
    }
    return image;
}

}  // namespace

RgbaImage paintTrayIcon(int width, int height) {
    return paint(width, height, width, height, 1.0, 0.0, 4);
}

RgbaImage paintSquareTrayIcon(int size) {
    // The tray icon's drawing (128 x 125) centred on a 128 x 128 square, scaled to `size`.
    constexpr int kDrawWidth = 128;
    constexpr int kDrawHeight = 125;
    const double scale = static_cast<double>(kDrawWidth) / size;
    const int grid = std::max(4, static_cast<int>(std::ceil(4 * scale)));
    return paint(size, size, kDrawWidth, kDrawHeight, scale, (kDrawWidth - kDrawHeight) / 2.0,
                 grid);
}

}  // namespace veltrane::resgen
