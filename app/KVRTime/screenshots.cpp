// KVRTimeShots FOLDER OUTDIR: opens KVRTime's window over a demo program
// folder (kvrtool demo), works through a transfer as an operator would, and
// saves a picture of the screen at each state into OUTDIR, for people to look
// at the window. Run it under Xvfb: it never waits for a person, so questions
// are answered No, and each report is shown beside the window while it is
// photographed and then closed.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QThread>

#include <cstdio>
#include <map>
#include <string>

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
            dialog.move(form_.geometry().center() - QPoint(dialog.width() / 2, -40));
            Shot(name);
        });
    }

private:
    TMainForm& form_;
    QString folder_;
};

// The earn codes the demo's payroll uses, given to the wage types as the
// operator types them into the "Wage Types" grid.
void GiveEarnCodes(kvr::TMemTable& wageTypes) {
    const std::map<std::string, std::string> codes = {
        {"Regular Pay", "REG"}, {"Overtime Rate", "OT"}, {"Vacation Hourly", "VAC"}, {"Sick Hourly", "SICK"}};
    for (wageTypes.First(); !wageTypes.Eof(); wageTypes.Next()) {
        const auto code = codes.find(wageTypes.FieldByName("Name").AsString());
        if (code == codes.end()) continue;
        wageTypes.Edit();
        wageTypes.FieldByName("EID").SetAsString(code->second);
        wageTypes.Post();
    }
    wageTypes.First();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("KVRTime");
    if (argc != 3) {
        std::fputs("usage: KVRTimeShots FOLDER OUTDIR\n", stderr);
        return 2;
    }
    TMainForm form(kvr::gui::PathFromQt(QString::fromLocal8Bit(argv[1])));
    form.Modal().Script([](const std::string& what) { std::fprintf(stderr, "answered No: %s\n", what.c_str()); });
    Photographer camera(form, QString::fromLocal8Bit(argv[2]));
    form.Start();
    camera.Shot("01-start-payroll");

    camera.ShowTab("tsEmployees");
    camera.Shot("02-employees");
    camera.Trigger("LoadWageTypes1");
    GiveEarnCodes(form.Form().mtQBPay);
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
    form.close();
    return 0;
}
