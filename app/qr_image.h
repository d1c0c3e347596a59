// QR pictures as Qt images: drawn by the program's own encoder at the size asked for (whole
// pixels per module, centred, a quiet zone around), and saved as PNG files.
#pragma once

#include <QImage>
#include <QString>

#include <string>

namespace veltrane {

// The code of `content` (GBK) at level L in a side x side picture (qr::创建二维码): the
// largest whole number of pixels per module that fits with a two-module quiet zone, centred
// on white. A null image after an encoding error, which has gone to the QR module's report.
QImage qrImage(const std::string& content, int side);

// Writes the image as a PNG file at `path`, atomically: the file is either the whole picture
// or, after a failure, what it was before. Gives whether it was written.
bool saveQrImage(const QImage& image, const QString& path);

}  // namespace veltrane
