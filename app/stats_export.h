// The files the page 统计 writes: the table as CSV and the charts as a PNG picture.
//
// CSV: UTF-8 with a byte-order mark (so that a spreadsheet opens the Chinese texts right),
// every field in double quotes with the formula guard of text/csv_field.h, CRLF after each
// line; the first line holds the column titles.
// Each file is written whole or not at all (QSaveFile: a temporary file renamed over the
// target): a failure leaves what was there before and gives the reason, for the user.
#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace veltrane {

// The bytes of the CSV file of `lines` (titles first).
std::string statsCsv(const std::vector<QStringList>& lines);

// Nothing when written, else why not.
std::optional<QString> writeStatsCsv(const QString& path, const std::vector<QStringList>& lines);
std::optional<QString> writePng(const QString& path, const QPixmap& picture);

}  // namespace veltrane
