/*
 * Turns the page's table lines into CSV bytes and writes them, or encodes a chart picture as PNG
 * in memory and writes that. Both go through writeWhole, where one QSaveFile replaces the target
 * only once every byte is written and committed. Each public call returns nothing on success and a
 * reason text on failure.
 */
#include "app/stats_export.h"

#include <QBuffer>
#include <QSaveFile>

#include "text/csv_field.h"

namespace veltrane {
namespace {

// Writes `bytes` to `path` whole, or gives why not.
std::optional<QString> writeWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    // A short write is cancelled, not committed, so the target keeps its old contents; the reason
    // is read before cancelWriting so that it is the write's.
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit()) {
        return file.errorString();
    }
    return std::nullopt;
}

}  // namespace

std::string statsCsv(const std::vector<QStringList>& lines) {
    std::string csv = "\xEF\xBB\xBF";
    for (const QStringList& line : lines) {
        for (qsizetype i = 0; i < line.size(); ++i) {
            // Commas go only between fields: a line of three fields gives a,b,c with no trailing
            // comma.
            csv += i > 0 ? "," : "";
            csv += csvField(line[i].toStdString());
        }
        csv += "\r\n";
    }
    return csv;
}

std::optional<QString> writeStatsCsv(const QString& path, const std::vector<QStringList>& lines) {
    const std::string csv = statsCsv(lines);
    return writeWhole(path, QByteArray(csv.data(), static_cast<qsizetype>(csv.size())));
}

std::optional<QString> writePng(const QString& path, const QPixmap& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The picture is encoded in memory first, so a null or unencodable pixmap fails before the
    // target file is touched.
    if (picture.isNull() || !picture.save(&buffer, "PNG")) {
        return QStringLiteral(u"图片生成失败");
    }
    return writeWhole(path, bytes);
}

}  // namespace veltrane
