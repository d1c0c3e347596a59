// QR pictures the merchant sends on: the resizable QR window with its copy and save menu, the
// PNG file, the printable PDF sheet (rendered back with pdftoppm) and the tray notifier. Every
// picture is decoded with zbar back to the exact share link.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>

#include <zbar.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/notice_popup.h"
#include "app/qr_image.h"
#include "app/qr_sheet.h"
#include "app/qr_sheet_command.h"
#include "app/qr_window.h"
#include "app/tray_notifier.h"
#include "config/profile_file.h"
#include "core/data_directory.h"
#include "core/fake_services.h"
#include "core/memory_window_state.h"
#include "links/share_link.h"
#include "qt_test_env.h"

namespace veltrane {
namespace {

using testing::waitUntil;
using namespace Qt::StringLiterals;

std::string link(int groupId) {
    return "https://mobile.yangkeduo.com/group310.html?refer_share_uid=7301234567&"
           "refer_share_channel=&uid=7301234567&group_order_id=" +
           std::to_string(1234567890123456000LL + groupId);
}

// The texts of every QR symbol zbar finds in the image.
std::multiset<std::string> decodeAll(const QImage& picture) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < grey.height(); ++y) {
        // Each grey scanline can carry padding beyond the image width, so only the first width
        // bytes of every row are copied. That leaves a tightly packed buffer of width × height
        // bytes, which is the layout a Y800 image needs.
        pixels.insert(pixels.end(), grey.constScanLine(y), grey.constScanLine(y) + grey.width());
    }
    using namespace zbar;
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    // All symbologies are switched off first and only QR is switched back on, so other barcode
    // kinds never add stray texts to the result.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    // Binary mode asks zbar to return the symbol's bytes as stored instead of converting them by a
    // guessed character set, so the texts can be compared byte for byte with the link.
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, grey.width(), grey.height());
    // No cleanup handler is given, so zbar never frees the buffer. The vector owns the bytes and
    // outlives the image, which is destroyed a few lines below.
    zbar_image_set_data(image, pixels.data(), pixels.size(), nullptr);
    std::multiset<std::string> texts;
    // The scan returns the number of symbols found. Both zero and a negative error leave the
    // multiset empty, so a failed scan shows up as a mismatch in the test.
    if (zbar_scan_image(scanner, image) > 0) {
        for (const zbar_symbol_t* s = zbar_image_first_symbol(image); s != nullptr;
             s = zbar_symbol_next(s)) {
            // The explicit length is passed, so a text holding a zero byte is not cut short.
            texts.emplace(zbar_symbol_get_data(s), zbar_symbol_get_data_length(s));
        }
    }
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return texts;
}

bool onlyBlackAndWhite(const QImage& picture) {
    // Converting to RGB32 gives every pixel an opaque QRgb, which can be compared directly with
    // qRgb, whose alpha is always 255. A single grey, anti-aliased pixel makes the check fail.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (line[x] != qRgb(0, 0, 0) && line[x] != qRgb(255, 255, 255)) {
                return false;
            }
        }
    }
    return true;
}

// Returns nullptr when no action has exactly that text. The tests call trigger on the result
// directly, so a renamed menu item crashes the test instead of failing an expectation.
QAction* menuItem(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

TEST(QrWindow, DrawsTheCodeAnewCentredInTheWholeWidthAtTheSizeOfItsBox) {
    const std::string content = link(1);
    QrWindow window(content, nullptr);
    window.show();
    ASSERT_TRUE(window.hasPicture());
    const QSize smallest = window.size();
    // The size the window takes when first shown is also its minimum, so later resizes can only
    // grow it.
    EXPECT_EQ(window.minimumSize(), smallest);
    EXPECT_EQ(window.pictureBox()->pixmap().toImage(),
              qrImage(content, QrWindow::kDefaultPictureSide));
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(Qt::white));

    // The last size, 100 × 100, is below the minimum, so that case expects the window to stay at
    // its smallest size rather than take the requested one.
    const QSize sizes[] = {{627, 654}, {400, 900}, {1000, 330}, {1600, 1000}, {100, 100}};
    for (const QSize& size : sizes) {
        window.resize(size);
        QApplication::processEvents();
        SCOPED_TRACE(size.width());
        EXPECT_EQ(window.size(), size.expandedTo(smallest));
        const QRect box = window.pictureBox()->geometry();
        const QRect status = window.status()->geometry();
        // The box spans the window's width between the top and the status line, which stays
        // inside the window: the code drawn centred in it is centred in the window.
        EXPECT_EQ(box.left(), 0);
        EXPECT_EQ(box.width(), window.width());
        EXPECT_LE(box.bottom(), status.top());
        EXPECT_LE(status.bottom(), window.height());
        // The code's side is the shorter side of the box less the margin. A wide window such as
        // 1000 × 330 is therefore limited by the box's height.
        const int side = std::min(box.width(), box.height()) - QrWindow::kBoxMargin;
        ASSERT_GE(side, QrWindow::kDefaultPictureSide);
        // Drawn anew by the encoder, whole pixels per module: exactly its picture at that side.
        const QImage shown = window.pictureBox()->pixmap().toImage();
        EXPECT_EQ(shown.size(), QSize(side, side));
        // Comparing with a fresh encoder picture at the same side shows that the window re-encodes
        // at each size instead of scaling one pixmap, which would blur the modules.
        EXPECT_EQ(shown, qrImage(content, side));
        EXPECT_TRUE(onlyBlackAndWhite(shown));
        EXPECT_EQ(decodeAll(shown), std::multiset<std::string>{content});
    }
}

TEST(QrWindow, OpensCentredOnTheMainWindowWithTheOrderInItsCaption) {
    QWidget owner;
    owner.setGeometry(300, 200, 1000, 600);
    owner.show();
    QrWindow window(link(4), &owner);
    const QStringList lines{u"甲店"_s, u"33392795949[双层保温杯加厚款加厚款加厚款加厚款加厚款]"_s,
                            u"剩余时间：5时30分"_s};
    window.setCaption(lines);
    window.show();
    const QPoint offCentre = window.frameGeometry().center() - owner.frameGeometry().center();
    // Four pixels of Manhattan distance leave room for rounding when the window is centred on the
    // owner's frame.
    EXPECT_LE(offCentre.manhattanLength(), 4) << offCentre.x() << "," << offCentre.y();

    const QString shown = window.caption()->text();
    // Three lines are shown. Only the start of the long goods line is checked, because the label
    // may shorten it, while the tooltip keeps the full join.
    EXPECT_EQ(shown.count(u'\n'), 2);
    EXPECT_TRUE(shown.startsWith(u"甲店\n33392795949[双层保温杯"_s)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(u"剩余时间：5时30分"_s)) << shown.toStdString();
    EXPECT_EQ(window.caption()->toolTip(), lines.join(u'\n'));  // whole
    EXPECT_LE(window.caption()->geometry().bottom(), window.pictureBox()->geometry().top());
}

TEST(QrWindow, CopiesAndSavesTheCodeFromItsMenu) {
    const std::string content = link(2);
    QrWindow window(content, nullptr);
    window.show();
    QMenu* menu = window.pictureMenu();
    // The menu holds exactly these two actions in this order.
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), u"复制二维码图片"_s);
    EXPECT_EQ(menu->actions()[1]->text(), u"保存二维码图片..."_s);

    // Clearing first means an image left on the clipboard by an earlier test cannot satisfy the
    // checks below.
    QGuiApplication::clipboard()->clear();
    menuItem(menu, u"复制二维码图片"_s)->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(window.status()->toolTip(), u"二维码图片已复制"_s);
    EXPECT_EQ(copied.size(), QSize(QrWindow::kExportSide, QrWindow::kExportSide));
    EXPECT_EQ(decodeAll(copied), std::multiset<std::string>{content});

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString suggested;
    // The chooser takes the place of the file dialog. It receives the suggested file name and
    // returns the path to write, and an empty path means cancelled.
    window.setFileChooser([&](QWidget*, const QString& name) {
        suggested = name;
        return folder.filePath(u"二维码"_s);  // no suffix: .png is added
    });
    menuItem(menu, u"保存二维码图片..."_s)->trigger();
    EXPECT_EQ(suggested, u"分享成团链接二维码.png"_s);
    EXPECT_EQ(window.status()->toolTip(),
              u"已保存："_s + QDir::toNativeSeparators(folder.filePath(u"二维码.png"_s)));
    const QImage saved(folder.filePath(u"二维码.png"_s), "PNG");
    ASSERT_FALSE(saved.isNull());
    // At the window's first size the saved file is kExportSide square, the same as the copied
    // image.
    EXPECT_EQ(saved.size(), QSize(QrWindow::kExportSide, QrWindow::kExportSide));
    EXPECT_EQ(decodeAll(saved), std::multiset<std::string>{content});

    // A larger window saves the larger code it shows.
    window.resize(727, 754);
    QApplication::processEvents();
    // An upper-case .PNG suffix counts as present, so no second suffix is added. The file count at
    // the end confirms that only two files exist.
    window.setFileChooser([&](QWidget*, const QString&) { return folder.filePath(u"大.PNG"_s); });
    EXPECT_TRUE(window.savePicture());
    EXPECT_EQ(QImage(folder.filePath(u"大.PNG"_s), "PNG").size(),
              window.pictureBox()->pixmap().size());

    // Cancelled: nothing written, nothing said.
    const QString said = window.status()->toolTip();
    window.setFileChooser([](QWidget*, const QString&) { return QString(); });
    EXPECT_FALSE(window.savePicture());
    EXPECT_EQ(window.status()->toolTip(), said);
    // The two files are the first save with its added suffix and the large save. A cancelled save
    // adds nothing.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
}

TEST(SaveQrImage, WritesAWholeFileOrNothing) {
    QTemporaryDir folder;
    const QImage picture = qrImage(link(3), 300);
    const QString path = folder.filePath(u"码.png"_s);
    // A good save returns true, and the file decodes back to the link it was drawn from.
    ASSERT_TRUE(saveQrImage(picture, path));
    EXPECT_EQ(decodeAll(QImage(path, "PNG")), std::multiset<std::string>{link(3)});
    // Writing into a folder that does not exist fails and returns false.
    EXPECT_FALSE(saveQrImage(picture, folder.filePath(u"无此文件夹/码.png"_s)));
    // A null image fails without touching the earlier file, which still decodes below.
    EXPECT_FALSE(saveQrImage(QImage(), path));
    EXPECT_EQ(decodeAll(QImage(path, "PNG")), std::multiset<std::string>{link(3)});  // kept
}

// The sheet rendered by pdftoppm, one grey picture per page.
std::vector<QImage> renderPdf(const QString& pdf, const QString& folder) {
    QProcess render;
    // Pages are rendered at 150 dpi as greyscale PGM files named from the page prefix inside the
    // given folder.
    render.start(u"pdftoppm"_s, {u"-r"_s, u"150"_s, u"-gray"_s, pdf, folder + u"/page"_s});
    // After a timeout, a crash or a non-zero exit, the test records a non-fatal failure and
    // returns no pages, so the caller's page-count check fails as well.
    if (!render.waitForFinished(60000) || render.exitStatus() != QProcess::NormalExit ||
        render.exitCode() != 0) {
        ADD_FAILURE() << "pdftoppm failed: " << render.readAllStandardError().toStdString();
        return {};
    }
    // The pattern skips the PDF, which sits in the same folder. Name order follows page order
    // because the page numbers in the names are zero-padded to the same width.
    QStringList files = QDir(folder).entryList({u"page*.pgm"_s}, QDir::Files, QDir::Name);
    std::vector<QImage> pages;
    for (const QString& file : files) {
        pages.emplace_back(QDir(folder).filePath(file));
    }
    return pages;
}

QString pdfText(const QString& pdf) {
    QProcess text;
    // With -layout the text keeps the page's line arrangement, and "-" sends it to standard
    // output.
    text.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    // The exit status is not checked: if the tool fails, the text comes back empty and the
    // contains checks below fail.
    text.waitForFinished(60000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

TEST(QrSheet, EveryCheckedOrderOnAPrintablePageDecodesToItsLink) {
    QTemporaryDir folder;
    std::vector<QrSheetEntry> entries;
    // Fourteen orders are made, and the last one has no time left.
    for (int i = 0; i < 14; ++i) {
        entries.push_back(QrSheetEntry{link(100 + i), "店铺" + std::to_string(i),
                                       std::to_string(900 + i) + "[保温杯]",
                                       i == 13 ? "" : std::to_string(i) + "时5分"});
    }
    const QString pdf = folder.filePath(u"二维码.pdf"_s);
    ASSERT_TRUE(writeQrSheet(entries, pdf, "2024年6月10日12时"));

    const std::vector<QImage> pages = renderPdf(pdf, folder.path());
    // Fourteen entries at twelve per page give one full page and a second page holding the last
    // two.
    ASSERT_EQ(pages.size(), 2u);  // twelve to a page
    std::multiset<std::string> first, second;
    for (int i = 0; i < 12; ++i) {
        first.insert(link(100 + i));
    }
    second = {link(112), link(113)};
    // Each page is decoded separately, which shows that every code lands on the page expected for
    // its position.
    EXPECT_EQ(decodeAll(pages[0]), first);
    EXPECT_EQ(decodeAll(pages[1]), second);

    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(u"店铺0"_s));
    EXPECT_TRUE(text.contains(u"900[保温杯]"_s));
    EXPECT_TRUE(text.contains(u"剩余时间：12时5分"_s));
    EXPECT_EQ(text.count(u"剩余时间"_s), 13);  // none for the order without a time left
    // Some characters come back from the PDF as look-alike radicals (生, 年, 页): the top
    // line is looked for by the others.
    EXPECT_EQ(text.count(u"成时间：2024"_s), 2);
    // The page numbering shows the last page as two of two.
    EXPECT_TRUE(text.contains(u"2/2"_s));
}

TEST(QrSheet, ALongCaptionLineIsCutAtItsEndKeepingItsStart) {
    QTemporaryDir folder;
    // The goods line is the prefix, twenty repeats of the filler and a closing tail. That is far
    // wider than a caption cell, so only the tail is cut off.
    std::string longName = "33392795949[双层保温杯";
    for (int i = 0; i < 20; ++i) {
        longName += "加厚款";
    }
    longName += "蓝色]";
    const std::vector<QrSheetEntry> one{{link(7), "店", longName, "1时0分"}};
    const QString pdf = folder.filePath(u"长.pdf"_s);
    ASSERT_TRUE(writeQrSheet(one, pdf));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(u"33392795949[双层保温杯加厚款"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"蓝色]"_s)) << text.toStdString();
}

TEST(QrSheet, WritesNothingWhenItCannotBeWritten) {
    QTemporaryDir folder;
    const std::vector<QrSheetEntry> one{{link(1), "店", "1[货]", "1时0分"}};
    // An empty list of entries is refused before any file is created.
    EXPECT_FALSE(writeQrSheet({}, folder.filePath(u"空.pdf"_s)));
    EXPECT_FALSE(QFile::exists(folder.filePath(u"空.pdf"_s)));
    EXPECT_FALSE(writeQrSheet(one, folder.filePath(u"无此文件夹/码.pdf"_s)));

    const QString pdf = folder.filePath(u"码.pdf"_s);
    QFile old(pdf);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // With only read and search rights, the sheet can be neither created nor renamed into the
    // folder. Write permission is restored before any assertion, so QTemporaryDir can still remove
    // the folder.
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool written = writeQrSheet(one, pdf);
    QFile::setPermissions(folder.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!written) {  // root writes anyway; as a user the old file must stay whole
        QFile kept(pdf);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("old"));
    }
}

// The menu item on a program context: the checked rows of the list, in list order.
class SheetCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        context.setPaths(prepareDataDirectory(folder.path().toStdString()).paths);
        // Two shops with ids 111 and 222 and a 48-hour time limit supply the share links and the
        // time left for the rows.
        writeProfileValue(context.shopRegistryPath(), "甲店", "店铺编号", "111");
        writeProfileValue(context.shopRegistryPath(), "乙店", "店铺编号", "222");
        writeProfileValue(context.settingsPath(), "综合配置", "成团时限", "48");
        std::vector<OrderRow> rows(4);
        const char* shops[] = {"甲店", "乙店", "甲店", "乙店"};
        for (int i = 0; i < 4; ++i) {
            rows[i].shopName = shops[i];
            rows[i].goods = std::to_string(50 + i) + "[拖鞋]";
            rows[i].groupId = std::to_string(7000 + i);
            rows[i].time = "2024年6月10日" + std::to_string(i + 1) + "时";
            // Each row is placed one hour after the one before, so rows 0 to 3 are placed at 1:00,
            // 2:00, 3:00 and 4:00.
            rows[i].placedAt = 1717952400 + i * 3600;  // 2024-06-10 1:00 China time, 2:00, ...
            // Row 1 is left unchecked, so the checked rows are 0, 2 and 3.
            rows[i].checked = i != 1;
        }
        // Row 3 has neither a time text nor a placed-at value, which is the case that yields an
        // empty time left.
        rows[3].time = "";
        rows[3].placedAt.reset();
        window.setOrderRows(rows);
    }

    QTemporaryDir folder;
    MemoryWindowState window;
    FakeServices fakes;
    // The context refers to the window state and the fake services, so those members must be
    // declared above it and thus constructed first.
    AppContext context{window, fakes.services()};
};

constexpr std::int64_t kNoonInChina = 1717992000;  // 2024-06-10 12:00

TEST_F(SheetCommandTest, CheckedRowsBecomeCaptionedCodes) {
    const auto entries = checkedOrderSheetEntries(context, kNoonInChina);
    ASSERT_EQ(entries.size(), 3u);
    const std::string storefront = "https://mobile.yangkeduo.com";
    EXPECT_EQ(entries[0].link, shareLinkFor(storefront, "111", "7000"));
    EXPECT_EQ(entries[1].link, shareLinkFor(storefront, "111", "7002"));
    EXPECT_EQ(entries[2].link, shareLinkFor(storefront, "222", "7003"));
    EXPECT_EQ(entries[0].shop, "甲店");
    EXPECT_EQ(entries[0].goods, "50[拖鞋]");
    EXPECT_EQ(entries[0].timeLeft, "37时0分");  // ordered 1:00, 48 hours, now 12:00
    // Row 2 was placed at 3:00: 48 − (12 − 3) = 39 hours.
    EXPECT_EQ(entries[1].timeLeft, "39时0分");
    EXPECT_EQ(entries[2].timeLeft, "");  // no readable order time

    QString asked;
    const QString chosen = folder.filePath(u"单"_s);
    EXPECT_TRUE(saveCheckedOrdersQrSheet(context, nullptr, kNoonInChina,
                                         [&](QWidget*, const QString& suggested) {
                                             asked = suggested;
                                             return chosen;
                                         }));
    EXPECT_EQ(asked, u"甲店_7000等3单.pdf"_s);  // the first checked order names it
    // The chosen path had no suffix, so the sheet is written with .pdf added.
    const std::vector<QImage> pages = renderPdf(chosen + u".pdf"_s, folder.path());
    ASSERT_EQ(pages.size(), 1u);
    std::multiset<std::string> links;
    for (const QrSheetEntry& entry : entries) {
        links.insert(entry.link);
    }
    EXPECT_EQ(decodeAll(pages[0]), links);
    // A successful save shows exactly one message, and it starts with the count of orders saved.
    ASSERT_EQ(fakes.messages.shownTexts().size(), 1u);
    EXPECT_TRUE(fakes.messages.shownTexts()[0].starts_with("已保存3个订单的二维码："));
}

TEST_F(SheetCommandTest, TheQrWindowIsCaptionedAndSavesUnderTheCurrentOrdersShopAndGroup) {
    // Row 2 is the current order: shop 甲店, group 7002.
    window.setCurrentOrderRow(2);
    // The fake clock sets "now" for the caption's time left.
    fakes.clock.setUnixTime(kNoonInChina);
    QString suggested;
    QString caption;
    QTimer poll;
    poll.setInterval(10);
    // The QR window is opened inside showOrderQr and the call only returns once the window closes.
    // The timer therefore finds the window, reads its caption, saves through the cancelling
    // chooser and rejects it. It stops first so the handler acts on the window only once.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* qr = qobject_cast<QrWindow*>(w); qr != nullptr && qr->isVisible()) {
                poll.stop();
                caption = qr->caption()->toolTip();
                qr->savePicture();
                qr->reject();
            }
        }
    });
    // The timer has to be running before the call, because control comes back only once the window
    // is closed.
    poll.start();
    showOrderQr(context, nullptr, [&](QWidget*, const QString& name) {
        suggested = name;
        return QString();  // cancelled
    });
    EXPECT_EQ(suggested, u"甲店_7002.png"_s);
    EXPECT_EQ(caption, u"甲店\n52[拖鞋]\n剩余时间：39时0分"_s);  // ordered 3:00, 48 hours
}

TEST_F(SheetCommandTest, SaysWhenNothingIsCheckedOrTheFileCannotBeWritten) {
    int asked = 0;
    const auto chooseIn = [&](const QString& name) {
        // The name is captured by value, because chooseIn's parameter ends when it returns. The
        // counter is captured by reference so the test can read the number of calls.
        return [&asked, name](QWidget*, const QString&) {
            ++asked;
            return name;
        };
    };
    // With nothing checked, the command fails before asking for a file, which is why the count
    // stays at zero.
    window.setAllOrdersChecked(false);
    EXPECT_FALSE(saveCheckedOrdersQrSheet(context, nullptr, kNoonInChina,
                                          chooseIn(folder.filePath(u"a.pdf"_s))));
    EXPECT_EQ(asked, 0);
    window.setOrderChecked(0, true);
    // An empty choice means cancelled: the call returns false and shows no message, so only two
    // messages appear below.
    EXPECT_FALSE(saveCheckedOrdersQrSheet(context, nullptr, kNoonInChina, chooseIn(QString())));
    EXPECT_FALSE(saveCheckedOrdersQrSheet(context, nullptr, kNoonInChina,
                                          chooseIn(folder.filePath(u"无/a.pdf"_s))));
    EXPECT_EQ(asked, 2);
    // Only the nothing-checked case and the unwritable path produce messages.
    EXPECT_EQ(fakes.messages.shownTexts(),
              (std::vector<std::string>{kNoCheckedOrdersText, kSheetFailedText}));
}

std::vector<NoticePopup*> visiblePopups() {
    std::vector<NoticePopup*> popups;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Only visible popups count, so a popup that has been closed but not yet deleted is not
        // found.
        if (auto* popup = qobject_cast<NoticePopup*>(w); popup != nullptr && popup->isVisible()) {
            popups.push_back(popup);
        }
    }
    return popups;
}

// The test platform has no tray: the notifier draws the notification itself.
TEST(TrayNotifier, ShowsFromAnyThreadAndDropsMessagesOnceTheIconIsGone) {
    auto tray = std::make_unique<QSystemTrayIcon>();
    TrayNotifier notifier(tray.get());
    // The notification is sent from another thread and the thread is joined. The popup then
    // appears only once the GUI thread handles the notification, which waitUntil allows for.
    std::thread worker([&] { notifier.notify("新增待成团订单", "甲店 1单：毛巾"); });
    worker.join();
    ASSERT_TRUE(waitUntil([&] { return notifier.shown() == 1; }));
    const std::vector<NoticePopup*> popups = visiblePopups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0]->title(), u"新增待成团订单"_s);
    EXPECT_EQ(popups[0]->text(), u"甲店 1单：毛巾"_s);
    // Closing the popup hides it at once, and the next check expects no visible popups.
    popups[0]->close();  // a click closes it as well
    QApplication::processEvents();
    EXPECT_TRUE(visiblePopups().empty());

    // With the icon destroyed, later notifications are dropped: the shown count stays at one and
    // no popup appears.
    tray.reset();
    notifier.notify("新增待成团订单", "乙店 1单：牙刷");
    QApplication::processEvents();
    EXPECT_EQ(notifier.shown(), 1);
    EXPECT_TRUE(visiblePopups().empty());
}

}  // namespace
}  // namespace veltrane
