// KVRTime, the program: its main window over the program folder, which is the
// executable's own unless a folder is named on the command line (for demos
// and tests). "KVRTime --version" prints the version and opens no window.
#include <QApplication>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "gui/main_form.h"
#include "gui/qt_text.h"

int main(int argc, char* argv[]) {
    // Asked before Qt starts, so that it needs no screen.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("KVRTime %s\n", KVR_VERSION);
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("KVRTime");
    const QStringList arguments = QApplication::arguments();
    const QString folder = arguments.size() > 1 ? arguments[1] : QApplication::applicationDirPath();
    try {
        kvr::gui::TMainForm form(kvr::gui::PathFromQt(folder));
        form.Start();
        return QApplication::exec();
    } catch (const std::exception& e) {
        // Start-up shows its own errors; this is what nothing else caught.
        kvr::gui::TModalSeam(nullptr).ShowException(e.what());
        return 1;
    }
}
