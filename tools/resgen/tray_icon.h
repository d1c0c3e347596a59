#pragma once

#include "tools/resgen/rgba_image.h"

namespace veltrane::resgen {

// The tray icon: a rounded blue badge with a white group of three people,
// antialiased, transparent outside the badge.
RgbaImage paintTrayIcon(int width, int height);

// The same drawing on a square of `size` pixels (the menu icons): scaled to the square's width,
// centred, sampled finer when smaller so that thin parts stay smooth.
RgbaImage paintSquareTrayIcon(int size);

}  // namespace veltrane::resgen
