// The desktop program: the main window, optionally opening one survey file given as argument.
#include "shell/MainForm.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kUsage = "Usage: kvistrel [FILE]\n"
                           "\n"
                           "Opens the survey data file FILE (.grt) in the Kvistrel window.\n"
                           "\n"
                           "  -h, --help   show this text\n"
                           "  --version    show the version\n";

} // namespace

int main(int argc, char** argv) {
    // Answered before the application starts, so they work without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("kvistrel " KV_VERSION_TEXT);
            return 0;
        }
    }
    int status = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName("Kvistrel");
        QApplication::setApplicationDisplayName("Kvistrel");
        TMainForm form;
        form.show();
        // A file given on the command line is opened as File > Open would, once the window
        // shows.
        const QStringList arguments = QApplication::arguments();
        if (arguments.size() > 1) {
            const QString fileName = arguments.at(1);
            QTimer::singleShot(0, &form, [&form, fileName] { form.OpenNamedFile(fileName); });
        }
        status = app.exec();
        // The windows and the application close here, so text on the clipboard is handed over
        // to the desktop.
    }
    // Every file the program writes is closed when its command ends. What remains is the cave
    // model, millions of small blocks for a large survey, which the system takes back at once:
    // freeing them one by one would only keep the finished program alive.
    std::fflush(nullptr);
    std::_Exit(status);
}
