// The window as the operator meets it: captions, menus and their enabling,
// tabs, the status bar, menu commands run from their items, the memo report
// and posting against the simulator.
#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <filesystem>

#include "gui/control_names.h"
#include "gui/memo_dialog.h"
#include "gui_fixture.h"

namespace kvr::gui::test {

class WindowTest : public GuiFixture {
    Q_OBJECT

private slots:
    void captionsMenusAndEnablingAtStart();
    void loadingAPayrollEnablesValidationAndPosting();
    void menuItemsRunTheirCommands();
    void cancellingADialogEndsTheCommandWithoutComplete();
    void longRunsShowTheirRowsInTheStatusBar();
    void exitClosesTheWindowAndSavesWhatChanged();
    void reportDialogShowsTheValidationReportLineForLine();
    void memoDialogIsTheFixedPitchOkDialog();
    void postingOverTheSimulatorDisablesPost();
};

void WindowTest::captionsMenusAndEnablingAtStart() {
    Start();
    QCOMPARE(form->windowTitle(), QString("Payroll Transfer for QUICK BOOKS [demo.qbw] ver 2.0  (Rev 5)"));

    QStringList menus;
    for (const QAction* menu : form->menuBar()->actions()) menus << menu->text();
    QCOMPARE(menus, (QStringList{"File", "Quick Books", "ZQT", "Transfer"}));
    QStringList fileItems;
    for (const QAction* item : Find<QMenu>("File1")->actions()) fileItems << (item->isSeparator() ? "-" : item->text());
    QCOMPARE(fileItems, (QStringList{"Open Payroll File", "-", "Open Quick Books file", "-", "Exit"}));

    for (const TControl control : kAllControls) {
        const QObject* found = form->findChild<QObject*>(ControlName(control));
        QVERIFY2(found, ControlName(control));
        const QString caption = QString::fromStdString(std::string(ControlCaption(control)));
        if (const auto* action = qobject_cast<const QAction*>(found)) {
            QCOMPARE(action->text(), caption);
        } else {
            QCOMPARE(qobject_cast<const QAbstractButton*>(found)->text(), caption);
        }
    }
    // Start-up follows the QuickBooks employees before the time-system list
    // is read: the linking controls wait for the next tab change, and nothing
    // of the payroll is enabled without one.
    for (const TControl control : kSwitchedControls) QVERIFY2(!form->Enabled(control), ControlName(control));
    auto* tabs = Find<QTabWidget>("PageControl1");
    tabs->setCurrentIndex(1);
    tabs->setCurrentIndex(0);
    for (const TControl control : kSwitchedControls) {
        const bool expected = control == TControl::Synchronize1 || control == TControl::ToolButton1 ||
                              control == TControl::ToolButton2;
        QVERIFY2(form->Enabled(control) == expected, ControlName(control));
    }

    QCOMPARE(tabs->count(), 4);
    QCOMPARE(tabs->tabText(3), QString("Sand Box"));
    QVERIFY(!tabs->isTabVisible(3));
    QCOMPARE(tabs->currentWidget()->objectName(), QString("tsEmployees"));
    QCOMPARE(Find<QLabel>("Label1")->text(), QString("Quick Books         "));
    QCOMPARE(Find<QCheckBox>("cbRef")->text(), QString("Show Only Employees Needing to be Joined"));
    QVERIFY(!Find<QCheckBox>("cbRef")->isChecked());
    QCOMPARE(Find<QLabel>("lbCount1")->text(),
             QString("%1 Employees").arg(Grid("wwDBGrid2")->Model().rowCount()));
    QCOMPARE(Find<QLabel>("lbCount2")->text(), QString("3 Employees"));
    QVERIFY(Find<QLabel>("lbCount2")->alignment() & Qt::AlignRight);

    QCOMPARE(Find<QLabel>("StatusPanel0")->width(), 200);
    QCOMPARE(Find<QLabel>("StatusPanel1")->width(), 100);
    QCOMPARE(Find<QLabel>("StatusPanel2")->maximumWidth(), 500);
    QVERIFY(!Find<QWidget>("ProgressBar1")->isVisible());
    QCOMPARE(form->centralWidget()->width(), 742);
    QCOMPARE(TakeSeen(), Strings{});
}

void WindowTest::loadingAPayrollEnablesValidationAndPosting() {
    Start();
    const std::string payroll = WritePayroll({{101, "REG", 480}, {102, "OT", 75}});
    form->Modal().ChooseNextFile(payroll);
    Trigger("OpenPayroll1");
    QCOMPARE(TakeSeen(), Strings{"[open Payroll File|*.bin] " + payroll});
    QCOMPARE(Find<QTabWidget>("PageControl1")->currentWidget()->objectName(), QString("tsPayroll"));
    for (const char* name : {"ValidatePayroll1", "PostPayrolltoQB1"}) QVERIFY(form->findChild<QAction*>(name)->isEnabled());
    for (const char* name : {"btnValidate", "btnPost"}) QVERIFY(Find<QPushButton>(name)->isEnabled());
    QCOMPARE(form->PanelText(0), std::string("Operation:Open Payroll File"));
    QCOMPARE(form->PanelText(1), std::string("Complete"));

    const TDBGrid& grid = *Grid("wwDBGrid4");
    QCOMPARE(Titles(grid), (Strings{"Id", "Earn", "Date", "Time"}));
    QCOMPARE(ColumnTexts(grid, "Time"), (Strings{"  8:00", "  1:15"}));
    QCOMPARE(grid.currentIndex().row(), 0);
}

void WindowTest::menuItemsRunTheirCommands() {
    Start();
    QCOMPARE(Grid("wwDBGrid1")->Model().rowCount(), 0);
    Trigger("LoadWageTypes1");
    QCOMPARE(Find<QTabWidget>("PageControl1")->currentWidget()->objectName(), QString("tsWageTypes"));
    const int wageTypes = Grid("wwDBGrid1")->Model().rowCount();
    QVERIFY(wageTypes > 0);
    QCOMPARE(form->Form().mtQBPay.RecordCount(), wageTypes);
    QCOMPARE(form->PanelText(1), std::string("Complete"));

    // The exchange fills the hidden "Sand Box" text boxes.
    QVERIFY(!form->memResults().empty());
    QVERIFY(!form->memParse().empty());

    form->Modal().AnswerNextBox(false);
    Trigger("ReloadQBEmployees1");
    QCOMPARE(TakeSeen(),
             Strings{"[confirm] Are you sure you want to reload ALL QB employees. ALL manual links will be lost. "
                     "Continue? -> No"});
}

void WindowTest::cancellingADialogEndsTheCommandWithoutComplete() {
    Start();
    form->Modal().ChooseNextFile(std::nullopt);
    Trigger("OpenEmployeefile1");
    QCOMPARE(TakeSeen(), Strings{"[open Employee File|*.bin] (cancelled)"});
    QCOMPARE(Find<QLabel>("StatusPanel0")->text(), QString("Operation:Load Employee File"));
    QCOMPARE(Find<QLabel>("StatusPanel1")->text(), QString());
}

void WindowTest::longRunsShowTheirRowsInTheStatusBar() {
    Start();
    auto* bar = Find<QProgressBar>("ProgressBar1");
    form->Form().ShowRowProgress(3, 10);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->text(), QString("row 3 of 10"));
    form->Form().ShowRowProgress(0, 0);
    QVERIFY(!bar->isVisible());

    // Auto Link walks every QuickBooks employee and ends with the bar hidden.
    ShowTab(TTab::Employees);
    int shown = 0;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&] { shown += bar->isVisible(); });
    watcher.start(0);
    Trigger("ToolButton2");
    watcher.stop();
    QVERIFY(shown > 0);
    QVERIFY(!bar->isVisible());
    QCOMPARE(form->PanelText(1), std::string("Complete"));
}

void WindowTest::exitClosesTheWindowAndSavesWhatChanged() {
    Start();
    TfrmQBExp& frm = form->Form();
    frm.mtQBEmp.First();
    frm.mtQBEmp.Edit();
    frm.mtQBEmp.FieldByName("ID").SetAsInteger(101);
    frm.mtQBEmp.Post();
    const std::string cache = dir->File("qbEmp.bin");
    QVERIFY(!std::filesystem::exists(cache));
    Trigger("Exit1");
    QVERIFY(!form->isVisible());
    QVERIFY(std::filesystem::exists(cache));
}

void WindowTest::reportDialogShowsTheValidationReportLineForLine() {
    WritePayroll({{101, "REG", 480}, {900, "BONUS", 30}});
    Start();
    Strings shown;
    QString title, font;
    bool fixedPitch = false;
    form->Modal().InspectNextReport([&](TfmDlgMemo& dialog) {
        title = dialog.windowTitle();
        fixedPitch = QFontInfo(dialog.RichEdit1->font()).fixedPitch();
        const std::string text = dialog.Text();
        std::size_t start = 0;
        for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
            shown.push_back(text.substr(start, end - start));
        }
        shown.push_back(text.substr(start));
    });
    Trigger("btnValidate");
    Strings reported;
    for (const std::string& entry : TakeSeen()) {
        if (entry.rfind("| ", 0) == 0) reported.push_back(entry.substr(2));
    }
    QCOMPARE(shown, reported);
    QCOMPARE(shown.front(), std::string());  // the report opens with an empty line
    QVERIFY(std::any_of(shown.begin(), shown.end(), [](const std::string& line) { return line.find("900") != std::string::npos; }));
    QCOMPARE(title, QString("Dialog"));
    QVERIFY(fixedPitch);
}

void WindowTest::memoDialogIsTheFixedPitchOkDialog() {
    TfmDlgMemo dialog;
    QCOMPARE(dialog.size(), QSize(493, 176));
    QVERIFY(dialog.OKBtn->isDefault());
    QCOMPARE(dialog.OKBtn->geometry(), QRect(206, 0, 75, 25));
    QCOMPARE(dialog.RichEdit1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(dialog.RichEdit1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!dialog.RichEdit1->isReadOnly());

    Strings lines = {"", "first after an empty one"};
    for (int i = 0; i < 40; ++i) lines.push_back("line " + std::to_string(i));
    dialog.SetLines(lines);
    QCOMPARE(dialog.RichEdit1->document()->blockCount(), static_cast<int>(lines.size()));
    QCOMPARE(dialog.Text().substr(0, 26), std::string("\r\nfirst after an empty one"));

    // The close box ends Execute as OK does.
    QTimer::singleShot(0, &dialog, [&] { dialog.close(); });
    dialog.Execute();
    QVERIFY(!dialog.isVisible());
    // So does Enter, the OK button holding the focus when the dialog opens.
    QWidget* focused = nullptr;
    QTimer::singleShot(0, &dialog, [&] {
        focused = dialog.focusWidget();
        QTest::keyClick(focused, Qt::Key_Return);
    });
    dialog.Execute();
    QCOMPARE(focused, static_cast<QWidget*>(dialog.OKBtn));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void WindowTest::postingOverTheSimulatorDisablesPost() {
    WritePayroll({{101, "REG", 480}, {102, "REG", 60}});
    Start();
    Trigger("LoadWageTypes1");
    // The operator types the earn code into the first wage type.
    TDBGrid& wages = *Grid("wwDBGrid1");
    QVERIFY(wages.Model().setData(wages.Model().index(0, ColumnOf(wages, "EID")), "REG"));
    ShowTab(TTab::Employees);
    Trigger("ToolButton2");  // Auto Link

    ShowTab(TTab::Payroll);
    Trigger("btnPost");
    QCOMPARE(TakeSeen(), Strings{});
    QVERIFY(!Find<QPushButton>("btnPost")->isEnabled());
    QVERIFY(!form->findChild<QAction*>("PostPayrolltoQB1")->isEnabled());
    QVERIFY(Find<QPushButton>("btnValidate")->isEnabled());
    QCOMPARE(qbsim::CompanyFile(company).TimeEntries().size(), std::size_t{2});
    QVERIFY2(!std::filesystem::exists(dir->File("qbData.bin")), "a clean pass archives the payroll");
    QVERIFY(!Find<QWidget>("ProgressBar1")->isVisible());
}

}  // namespace kvr::gui::test

QTEST_MAIN(kvr::gui::test::WindowTest)
#include "window_test.moc"
