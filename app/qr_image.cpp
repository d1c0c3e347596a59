/*
 * Turns the encoder's BMP bytes into a QImage and saves images as PNG through QSaveFile, which
 * replaces the target only when commit succeeds.
 */
#include "app/qr_image.h"

#include <QSaveFile>

#include <cstdint>
#include <vector>

#include "qr/qr_picture.h"

namespace veltrane {

QImage qrImage(const std::string& content, int side) {
    const std::vector<std::uint8_t> bitmap = qr::创建二维码(content, std::nullopt, side, side);
    QImage image;
    // Both empty bytes and bytes Qt cannot read as a BMP give a null image.
    if (bitmap.empty() ||
        !image.loadFromData(bitmap.data(), static_cast<int>(bitmap.size()), "BMP")) {
        return {};
    }
    return image;
}

bool saveQrImage(const QImage& image, const QString& path) {
    if (image.isNull() || path.isEmpty()) {
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (!image.save(&file, "PNG")) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace veltrane
