// window_bench [FOLDER]: the real window, offscreen, against the same
// commands run without a screen (the scripted view, as kvrtool app runs
// them), over a large program folder: 10,000 employees in the company and
// Korvex's list, a 100,000-row payroll (kvrtool demo --employees 10000
// --rows 100000, made in a temporary folder unless FOLDER is one). Each side
// runs on its own copy of the folder: start-up with its import of the
// employees, the wage types' import, Auto Link, validation and posting.
//
// Prints each step's seconds on both sides, the ratios window / headless of
// start-up, Auto Link and posting against their goals (1.5, 1.5, 1.2), and
// for each step of the window the longest time the event loop took no turn
// (goal: under 100 ms). Run it with QT_QPA_PLATFORM=offscreen.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "demo_earn_codes.h"
#include "gui/main_form.h"
#include "shell/main_window.h"
#include "shell/scripted_view.h"
#include "support/ini_file.h"

namespace {

namespace fs = std::filesystem;
using kvr::TfrmQBExp;
using kvr::gui::TMainForm;

constexpr int kEmployees = 10'000;
constexpr int kRows = 100'000;
constexpr const char* kCompanyFile = "Korvex Demo.qbw";

// The steps, in the order an operator takes them.
enum Step { StartUp, WageTypes, AutoLink, Validation, Posting, kSteps };
const char* const kStepNames[kSteps] = {"start-up (employee import)", "wage type import", "Auto Link", "validation",
                                        "posting"};

struct Timings {
    double seconds[kSteps] = {};
    double longestFreezeMs[kSteps] = {};
};

double SecondsOf(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}


fs::path FreshCopy(const fs::path& master, const char* name) {
    const fs::path copy = master.parent_path() / name;
    fs::remove_all(copy);
    fs::copy(master, copy, fs::copy_options::recursive);
    // The configuration names the company file by its path: each copy posts
    // into its own.
    kvr::TIniFile((copy / "KVRTime.cfg").string()).WriteString("SPECIAL", "QBCompany", (copy / kCompanyFile).string());
    return copy;
}

Timings RunHeadless(const fs::path& folder) {
    Timings timings;
    kvr::TScriptedView view;
    view.Unscripted(true);
    // What either side shows other than a report's lines goes to standard
    // error, so that a run that did not do the work is seen.
    view.Echo = [](const std::string& entry) {
        if (!entry.starts_with("| ")) std::fprintf(stderr, "headless: %s\n", entry.c_str());
    };
    TfrmQBExp window(view, folder.string());
    timings.seconds[StartUp] = SecondsOf([&] { window.FormCreate(); });
    timings.seconds[WageTypes] = SecondsOf([&] { window.LoadWageTypes1Click(); });
    kvr::demo::GiveEarnCodes(window.mtQBPay);
    // Each command from the tab its button is on, as the window runs it.
    window.PageControl1Change(kvr::TTab::Employees);
    timings.seconds[AutoLink] = SecondsOf([&] { window.ToolButton2Click(); });
    window.PageControl1Change(kvr::TTab::Payroll);
    timings.seconds[Validation] = SecondsOf([&] { window.ValidatePayroll1Click(); });
    timings.seconds[Posting] = SecondsOf([&] { window.PostPayrolltoQB1Click(); });
    window.FormClose();
    window.FormDestroy();
    return timings;
}

// Times the event loop's turns: a zero timer fires at every turn, so the
// longest time between two firings is the longest the window was frozen.
class FreezeMeter {
public:
    FreezeMeter() {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Turn(); });
    }
    double Measure(const std::function<void()>& run) {
        longestNs_ = 0;
        sinceTurn_.start();
        timer_.start();
        run();
        Turn();
        timer_.stop();
        return static_cast<double>(longestNs_) / 1e6;
    }

private:
    void Turn() {
        longestNs_ = std::max(longestNs_, sinceTurn_.nsecsElapsed());
        sinceTurn_.restart();
    }
    QTimer timer_;
    QElapsedTimer sinceTurn_;
    qint64 longestNs_ = 0;
};

void Trigger(TMainForm& form, const char* name) {
    if (auto* action = form.findChild<QAction*>(name); action && action->isEnabled()) {
        action->trigger();
    } else if (auto* button = form.findChild<QAbstractButton*>(name); button && button->isEnabled()) {
        button->click();
    } else {
        std::fprintf(stderr, "no enabled control %s\n", name);
    }
    QCoreApplication::processEvents();
}

void ShowTab(TMainForm& form, const char* page) {
    auto* tabs = form.findChild<QTabWidget*>("PageControl1");
    tabs->setCurrentWidget(tabs->findChild<QWidget*>(page));
    QCoreApplication::processEvents();
}

Timings RunWindow(const fs::path& folder) {
    Timings timings;
    FreezeMeter meter;
    std::unique_ptr<TMainForm> form;
    const auto measure = [&](Step step, const std::function<void()>& run) {
        timings.seconds[step] = SecondsOf([&] { timings.longestFreezeMs[step] = meter.Measure(run); });
    };
    measure(StartUp, [&] {
        form = std::make_unique<TMainForm>(folder.string());
        form->Modal().Script([](const std::string& what) { std::fprintf(stderr, "answered No: %s\n", what.c_str()); });
        form->Start();
        QCoreApplication::processEvents();
    });
    measure(WageTypes, [&] { Trigger(*form, "LoadWageTypes1"); });
    kvr::demo::GiveEarnCodes(form->Form().mtQBPay);
    ShowTab(*form, "tsEmployees");
    measure(AutoLink, [&] { Trigger(*form, "ToolButton2"); });
    ShowTab(*form, "tsPayroll");
    form->Modal().InspectNextReport();
    measure(Validation, [&] { Trigger(*form, "btnValidate"); });
    form->Modal().InspectNextReport();
    measure(Posting, [&] { Trigger(*form, "PostPayrolltoQB1"); });
    for (const std::string& seen : form->Modal().Seen()) {
        if (!seen.starts_with("| ")) std::fprintf(stderr, "window: %s\n", seen.c_str());
    }
    form->close();
    return timings;
}

fs::path MakeFolder(const fs::path& folder) {
    const std::string command = std::string("'") + KVRTOOL_PATH + "' demo '" + folder.string() + "' --employees " +
                                std::to_string(kEmployees) + " --rows " + std::to_string(kRows);
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "could not make the folder: %s\n", command.c_str());
        std::exit(1);
    }
    return folder;
}

void PrintRatio(const char* what, double window, double headless, double goal) {
    const double ratio = window / headless;
    std::printf("ratio %-28s %6.2f  (goal <= %.1f) %s\n", what, ratio, goal, ratio <= goal ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc > 2) {
        std::fputs("usage: window_bench [FOLDER]\n", stderr);
        return 2;
    }
    const fs::path work = fs::temp_directory_path() / ("kvr-window-bench-" + std::to_string(QCoreApplication::applicationPid()));
    fs::create_directories(work);
    const fs::path master = argc == 2 ? fs::absolute(argv[1]) : MakeFolder(work / "folder");

    const Timings headless = RunHeadless(FreshCopy(master, "headless"));
    const Timings window = RunWindow(FreshCopy(master, "window"));

    std::printf("%-28s %10s %10s %10s\n", "step", "headless s", "window s", "freeze ms");
    for (int step = 0; step < kSteps; ++step) {
        std::printf("%-28s %10.3f %10.3f %10.1f\n", kStepNames[step], headless.seconds[step], window.seconds[step],
                    window.longestFreezeMs[step]);
    }
    PrintRatio("start-up with import", window.seconds[StartUp], headless.seconds[StartUp], 1.5);
    PrintRatio("Auto Link", window.seconds[AutoLink], headless.seconds[AutoLink], 1.5);
    PrintRatio("posting", window.seconds[Posting], headless.seconds[Posting], 1.2);
    double longest = 0;
    for (const double ms : window.longestFreezeMs) longest = std::max(longest, ms);
    std::printf("longest freeze %.1f ms (goal < 100) %s\n", longest, longest < 100 ? "met" : "MISSED");
    fs::remove_all(work);
    return 0;
}
