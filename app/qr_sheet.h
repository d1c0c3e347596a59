// A printable sheet of QR codes: one PDF file (A4, portrait) with the share-link code of each
// given order, captioned with the shop, the goods and the time left (a line too long for its
// cell is cut at its end, so that it keeps its start), twelve to a page (three
// across, four down), under a top line with the title, the time the sheet was made (which the
// time left counts from) and the page number. The codes are drawn by the program's encoder as
// vector squares, whole device units per module with a quiet zone of four modules, so they print
// crisp at any size.
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace veltrane {

// One code of the sheet (GBK texts).
struct QrSheetEntry {
    std::string link;      // what the code holds
    std::string shop;      // caption, first line
    std::string goods;     // caption, second line
    std::string timeLeft;  // caption, third line after "剩余时间："; left out when empty
};

// The caption's lines of an entry, as the sheet and the QR window show them: the shop, the
// goods and "剩余时间：" with the time left (left out when empty).
QStringList qrCaptionLines(const QrSheetEntry& entry);

inline constexpr int kQrSheetColumns = 3;
inline constexpr int kQrSheetRows = 4;

// Writes the sheet to `path` atomically (the whole file or, after a failure, nothing
// changed). Gives false, writing nothing, when there are no entries, when a code cannot be
// made (the encoder's error has gone to the QR module's report) or when the file cannot be
// written.
// `madeAt` (GBK): the time the top line names; left out when empty.
bool writeQrSheet(const std::vector<QrSheetEntry>& entries, const QString& path,
                  const std::string& madeAt = {});

}  // namespace veltrane
