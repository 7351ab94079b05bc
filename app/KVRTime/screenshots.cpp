// KVRTimeShots FOLDER OUTDIR [--large]: opens KVRTime's window over a demo program
// folder (kvrtool demo), works through a transfer as an operator would, and
// saves a picture of the screen at each state into OUTDIR, for people to look
// at the window. Run it under Xvfb: it never waits for a person, so questions
// are answered No, and each report is shown beside the window while it is
// photographed and then closed. With --large the folder is a large
// company's (kvrtool demo --employees 10000 --rows 100000) and the pictures,
// named "large-...", show the long work: the employees after Auto Link, the
// validation report, a posting in progress with its "Cancel" button, and the
// posting report.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>

#include "demo_earn_codes.h"
#include "gui/main_form.h"
#include "gui/memo_dialog.h"
#include "gui/qt_text.h"

namespace {

using kvr::gui::TMainForm;

class Photographer {
public:
    Photographer(TMainForm& form, QString folder) : form_(form), folder_(std::move(folder)) {}

    // Lets the window settle and saves the whole screen as NAME.png.
    void Shot(const QString& name) {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(40);
        }
        const QString path = folder_ + "/" + name + ".png";
        if (!QGuiApplication::primaryScreen()->grabWindow(0).save(path)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        }
        std::printf("%s\n", qPrintable(path));
    }
    void Trigger(const char* name) {
        if (auto* action = form_.findChild<QAction*>(name)) {
            action->trigger();
        } else if (auto* button = form_.findChild<QAbstractButton*>(name)) {
            button->click();
        }
        QCoreApplication::processEvents();
    }
    void ShowTab(const char* page) {
        auto* tabs = form_.findChild<QTabWidget*>("PageControl1");
        tabs->setCurrentWidget(tabs->findChild<QWidget*>(page));
    }
    // The next report appears beside the window for its picture.
    void PhotographNextReport(const QString& name) {
        form_.Modal().InspectNextReport([this, name](kvr::gui::TfmDlgMemo& dialog) {
            dialog.show();
            // Below the window's middle, but whole on the screen.
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            const QSize size = dialog.frameGeometry().size();
            const QPoint wanted = form_.geometry().center() - QPoint(size.width() / 2, -40);
            dialog.move(std::clamp(wanted.x(), screen.left(), std::max(screen.left(), screen.right() - size.width())),
                        std::clamp(wanted.y(), screen.top(), std::max(screen.top(), screen.bottom() - size.height())));
            Shot(name);
        });
    }

private:
    TMainForm& form_;
    QString folder_;
};


// The demo's transfer, a picture at each state.
void PhotographDemo(TMainForm& form, Photographer& camera) {
    camera.Shot("01-start-payroll");

    camera.ShowTab("tsEmployees");
    camera.Shot("02-employees");
    camera.Trigger("LoadWageTypes1");
    kvr::demo::GiveEarnCodes(form.Form().mtQBPay);
    camera.Shot("03-wage-types-with-earn-codes");

    camera.ShowTab("tsEmployees");
    camera.Trigger("ToolButton2");
    camera.Shot("04-employees-after-auto-link");
    camera.Trigger("cbRef");
    camera.Shot("05-employees-needing-to-be-joined");
    camera.Trigger("cbRef");

    camera.ShowTab("tsPayroll");
    camera.PhotographNextReport("06-validation-report");
    camera.Trigger("btnValidate");
    camera.Shot("07-payroll-after-validation");

    camera.PhotographNextReport("08-posting-report");
    camera.Trigger("PostPayrolltoQB1");
    camera.Shot("09-payroll-after-posting");
}

// A large company's transfer: the states whose size matters, and a posting
// photographed while it runs.
void PhotographLarge(TMainForm& form, Photographer& camera) {
    camera.Trigger("LoadWageTypes1");
    kvr::demo::GiveEarnCodes(form.Form().mtQBPay);
    camera.ShowTab("tsEmployees");
    camera.Trigger("ToolButton2");
    camera.Shot("large-01-employees-after-auto-link");

    camera.ShowTab("tsPayroll");
    camera.PhotographNextReport("large-02-validation-report");
    camera.Trigger("btnValidate");

    // The posting lets the window take events between rows, and the timer
    // fires in one of those turns.
    QTimer::singleShot(3000, &form, [&camera] { camera.Shot("large-03-posting-in-progress"); });
    camera.PhotographNextReport("large-04-posting-report");
    camera.Trigger("PostPayrolltoQB1");
    camera.Shot("large-05-payroll-after-posting");
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("KVRTime");
    const bool large = argc == 4 && std::string(argv[3]) == "--large";
    if (argc != 3 && !large) {
        std::fputs("usage: KVRTimeShots FOLDER OUTDIR [--large]\n", stderr);
        return 2;
    }
    TMainForm form(kvr::gui::PathFromQt(QString::fromLocal8Bit(argv[1])));
    form.Modal().Script([](const std::string& what) { std::fprintf(stderr, "answered No: %s\n", what.c_str()); });
    Photographer camera(form, QString::fromLocal8Bit(argv[2]));
    form.Start();
    if (large) {
        PhotographLarge(form, camera);
    } else {
        PhotographDemo(form, camera);
    }
    form.close();
    return 0;
}
