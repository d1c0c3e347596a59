// veltrane: the desktop program.

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "app/command_line.h"
#include "app/plain_notice.h"
#include "app/program.h"
#include "app/qt_translations.h"
#include "app/single_instance.h"
#include "app/window_call.h"
#include "core/data_folder_choice.h"
#include "qr/qr_module.h"
#include "text/charset.h"

namespace {

constexpr char16_t kInstanceName[] = u"QWSDFGUIO6021937+";
constexpr char16_t kAlreadyRunning[] =
    u"请勿重复运行!请在托盘寻找程序,找不到的话打开任务管理器强制终止程序！";

// The notice of a second copy waits for its OK button. The unattended build of the program
// that the process tests run (VELTRANE_UNATTENDED_NOTICE_MS) closes it after that time and
// writes it to standard error; the program users run has no such path.
void showAlreadyRunning() {
    const QString title = QStringLiteral(u"友情提醒:");
    const QString text = QString::fromUtf16(kAlreadyRunning);
#ifdef VELTRANE_UNATTENDED_NOTICE_MS
    std::fprintf(stderr, "%s: %s\n", title.toUtf8().constData(), text.toUtf8().constData());
    veltrane::showPlainNotice(title, text, QMessageBox::NoIcon, VELTRANE_UNATTENDED_NOTICE_MS);
#else
    veltrane::showPlainNotice(title, text);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    veltrane::ProgramOptions options = veltrane::parseProgramOptions(argc, argv);
    if (options.help || options.version) {
        std::cout << (options.help ? veltrane::programUsage() : veltrane::programVersionLine());
        return 0;
    }
    if (!options.problem.empty()) {
        std::cerr << "veltrane: " << options.problem << "\n" << veltrane::programUsage();
        return 2;
    }
    const std::optional<veltrane::DataFolderChoice> dataFolder = veltrane::chooseDataFolder(
        veltrane::dataFolderFacts(options.dataDir, veltrane::runningProgramFolder()));
    if (!dataFolder) {
        std::cerr << "veltrane: no data folder: set HOME or XDG_DATA_HOME, or give --data-dir\n";
        return 1;
    }

    // Qt takes its own options out of the rest; anything left over is not ours either.
    int qtArgc = static_cast<int>(options.rest.size());
    std::vector<char*> qtArgv;
    for (std::string& arg : options.rest) {
        qtArgv.push_back(arg.data());
    }
    qtArgv.push_back(nullptr);
    QApplication app(qtArgc, qtArgv.data());
    if (QCoreApplication::arguments().size() > 1) {
        std::cerr << "veltrane: unknown argument "
                  << QCoreApplication::arguments().at(1).toStdString() << "\n"
                  << veltrane::programUsage();
        return 2;
    }
    QApplication::setApplicationName(QStringLiteral("Veltrane"));
    const veltrane::QtTranslations qtTexts;
    // The window hides in the tray and parentless boxes come and go: only a confirmed close
    // of the main window (or a fatal report) ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    veltrane::qr::setUpQrGlobals();
    veltrane::qr::startQrModule();

    const QString instanceName = QString::fromUtf16(kInstanceName);
    const QString lockFolder = veltrane::SingleInstanceLock::lockFolder();
    veltrane::SingleInstanceLock instance;
    const veltrane::InstanceLock lock = instance.acquire(instanceName, lockFolder);
    switch (lock) {
        case veltrane::InstanceLock::kTaken:
            break;
        case veltrane::InstanceLock::kHeldByAnother:
            // The running copy shows its window; this one still says why it leaves.
            veltrane::callRunningWindow(instanceName, lockFolder);
            showAlreadyRunning();
            return 0;
        case veltrane::InstanceLock::kCannotBeMade:
            // Nothing says another copy runs: start, and say what the guard cannot do.
            std::fprintf(stderr,
                         "veltrane: the start-up lock cannot be made (%s); a second copy of the "
                         "program started now would not be detected\n",
                         instance.problem().toLocal8Bit().constData());
            break;
    }

    int result = 0;
    {
        veltrane::Program program(veltrane::pathToGbk(dataFolder->folder));
        // Only the holder of the lock answers a second copy's call.
        const auto calls =
            lock == veltrane::InstanceLock::kTaken
                ? veltrane::listenForWindowCalls(program.window(), instanceName, lockFolder)
                : nullptr;
        QObject::connect(
            &program, &veltrane::Program::endRequested, &app,
            [](int code) { QCoreApplication::exit(code); }, Qt::QueuedConnection);
        program.start();
        result = QApplication::exec();
        if (!program.finish()) {
            // A worker is still inside a network request. Every file is written atomically,
            // so the process may end without waiting for it.
            std::_Exit(result);
        }
    }
    veltrane::qr::tearDownQrGlobals();
    return result;
}
