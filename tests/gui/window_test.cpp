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
#include <QClipboard>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeySequence>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>

#include <filesystem>

#include "gui/control_names.h"
#include "gui/memo_dialog.h"
#include "gui/status_panels.h"
#include "gui_fixture.h"

namespace kvr::gui::test {

// Each private slot opens its own window through the fixture and checks one thing the operator
// meets. Plain removes every "&" that is not followed by another "&", so menu texts can be
// compared with captions whatever letter holds the mnemonic. For example, "&File" becomes "File",
// and "Save && Exit" becomes "Save & Exit": the first "&" of the pair stays because another
// follows it, and the second goes because a space follows it.
class WindowTest : public GuiFixture {
    Q_OBJECT

    // A menu text without its mnemonic mark.
    static QString Plain(QString text) { return text.remove(QRegularExpression("&(?!&)")); }

private slots:
    // QtTest runs each private slot as one test case, in the order they are declared here.
    void captionsMenusAndEnablingAtStart();
    void loadingAPayrollEnablesValidationAndPosting();
    void menuItemsRunTheirCommands();
    void importsShowTheirRows();
    void loadsShowTheirRows();
    void cancellingADialogEndsTheCommandWithoutComplete();
    void longRunsShowTheirRowsInTheStatusBar();
    void exitClosesTheWindowAndSavesWhatChanged();
    void reportDialogShowsTheValidationReportLineForLine();
    void memoDialogIsTheFixedPitchOkDialog();
    void reportWindowCopiesAndSavesItsText();
    void postingReportCountsWhatThePassDid();
    void postingOverTheSimulatorDisablesPost();
    void statusTextsAreShownAtMostThirtyTimesASecond();
    void rowsAreShownWhileARunLetsNoEventsIn();
    void menusHaveMnemonicsShortcutsAndAbout();
    void windowLayoutIsRememberedInItsOwnSection();
    void aFailedSaveOnCloseAsksWhatToDo();
    void controlsLookDisabledWhileACommandRuns();
    void cancelStopsPostingBetweenRowsAndALaterPostSendsTheRest();
    void cancelStopsAutoLinkKeepingTheLinksMade();
    void statusPanelsWidenToShowTheirWholeText();
};

// Checks the window exactly as start-up leaves it, before the operator has done anything.
void WindowTest::captionsMenusAndEnablingAtStart() {
    Start();
    // The caption carries the open company file name in brackets, followed by the version and the
    // revision.
    QCOMPARE(form->windowTitle(), QString("Payroll Transfer for QUICK BOOKS [demo.qbw] ver 2.0  (Rev 5)"));

    QStringList menus;
    // Top-level menu texts are compared without their mnemonic marks.
    // menusHaveMnemonicsShortcutsAndAbout checks the marks themselves.
    for (const QAction* menu : form->menuBar()->actions()) menus << Plain(menu->text());
    QCOMPARE(menus, (QStringList{"File", "Quick Books", "ZQT", "Transfer", "Help"}));
    QStringList fileItems;
    for (const QAction* item : Find<QMenu>("File1")->actions()) {
        // Each separator is written as "-", so the comparison also checks where the separators sit
        // among the items.
        fileItems << (item->isSeparator() ? "-" : Plain(item->text()));
    }
    QCOMPARE(fileItems, (QStringList{"Open Payroll File", "-", "Open Quick Books file", "-", "Exit"}));

    // Every control in kAllControls must exist under the name ControlName gives it. Its visible
    // text must equal ControlCaption. Actions are compared after Plain; buttons are compared
    // exactly as they stand.
    for (const TControl control : kAllControls) {
        const QObject* found = form->findChild<QObject*>(ControlName(control));
        // The message is the control's name, so a missing object is reported by name.
        QVERIFY2(found, ControlName(control));
        const QString caption = QString::fromStdString(std::string(ControlCaption(control)));
        if (const auto* action = qobject_cast<const QAction*>(found)) {
            QCOMPARE(Plain(action->text()), caption);
        } else {
            QCOMPARE(qobject_cast<const QAbstractButton*>(found)->text(), caption);
        }
    }
    // Start-up follows the QuickBooks employees before the time-system list
    // is read: the linking controls wait for the next tab change, and nothing
    // of the payroll is enabled without one.
    for (const TControl control : kSwitchedControls) QVERIFY2(!form->Enabled(control), ControlName(control));
    // The tab change goes to index 1 and back to 0. Setting index 0 while it is already current
    // would emit no currentChanged, so the linking controls would never see a change.
    auto* tabs = Find<QTabWidget>("PageControl1");
    tabs->setCurrentIndex(1);
    tabs->setCurrentIndex(0);
    for (const TControl control : kSwitchedControls) {
        // After the change, only Synchronize1, ToolButton1 and ToolButton2 may be enabled among
        // the switched controls. Every other switched control must still be disabled, because no
        // payroll has been loaded.
        const bool expected = control == TControl::Synchronize1 || control == TControl::ToolButton1 ||
                              control == TControl::ToolButton2;
        QVERIFY2(form->Enabled(control) == expected, ControlName(control));
    }

    // The fourth tab, "Sand Box", exists but stays hidden. The exchange texts that
    // menuItemsRunTheirCommands checks are kept there.
    QCOMPARE(tabs->count(), 4);
    QCOMPARE(tabs->tabText(3), QString("Sand Box"));
    QVERIFY(!tabs->isTabVisible(3));
    QCOMPARE(tabs->currentWidget()->objectName(), QString("tsEmployees"));
    // The label's trailing spaces are part of the expected text, so they must stay.
    QCOMPARE(Find<QLabel>("Label1")->text(), QString("Quick Books         "));
    QCOMPARE(Find<QCheckBox>("cbRef")->text(), QString("Show Only Employees Needing to be Joined"));
    QVERIFY(!Find<QCheckBox>("cbRef")->isChecked());
    // The first count follows the rows of wwDBGrid2. With 7 rows, for example, it must read "7
    // Employees".
    QCOMPARE(Find<QLabel>("lbCount1")->text(),
             QString("%1 Employees").arg(Grid("wwDBGrid2")->Model().rowCount()));
    QCOMPARE(Find<QLabel>("lbCount2")->text(), QString("3 Employees"));
    QVERIFY(Find<QLabel>("lbCount2")->alignment() & Qt::AlignRight);

    // The operation and progress panels start at least 200 and 100 pixels wide. The third panel
    // cannot grow past 500.
    QVERIFY(Find<QLabel>("StatusPanel0")->width() >= 200);
    QVERIFY(Find<QLabel>("StatusPanel1")->width() >= 100);
    QCOMPARE(Find<QLabel>("StatusPanel2")->maximumWidth(), 500);
    QVERIFY(!Find<QWidget>("ProgressBar1")->isVisible());
    // The central area must keep its exact width of 742 pixels.
    QCOMPARE(form->centralWidget()->width(), 742);
    // Start-up must leave no dialog or message behind in the fixture's record.
    QCOMPARE(TakeSeen(), Strings{});
}

// Opening a payroll file must switch to the payroll tab, enable validation and posting, and show
// the rows with their names.
void WindowTest::loadingAPayrollEnablesValidationAndPosting() {
    Start();
    const std::string payroll = WritePayroll({{101, "REG", 480}, {102, "OT", 75}});
    // The file answer is queued before the command runs, because the command asks for a file as
    // soon as it starts.
    form->Modal().ChooseNextFile(payroll);
    Trigger("OpenPayroll1");
    // Each recorded file dialog has the form "[open <title>|<filter>] <answer>".
    QCOMPARE(TakeSeen(), Strings{"[open Payroll File|*.bin] " + payroll});
    QCOMPARE(Find<QTabWidget>("PageControl1")->currentWidget()->objectName(), QString("tsPayroll"));
    for (const char* name : {"ValidatePayroll1", "PostPayrolltoQB1"}) QVERIFY(form->findChild<QAction*>(name)->isEnabled());
    for (const char* name : {"btnValidate", "btnPost"}) QVERIFY(Find<QPushButton>(name)->isEnabled());
    QCOMPARE(form->PanelText(0), std::string("Operation:Open Payroll File"));
    QCOMPARE(form->PanelText(1), std::string("Complete"));

    // The payroll rows are shown in wwDBGrid4.
    const TDBGrid& grid = *Grid("wwDBGrid4");
    QCOMPARE(Titles(grid), (Strings{"Id", "Name", "Earn", "Date", "Time"}));
    // The third payroll value is a count of minutes, shown as hours and minutes in a six-character
    // field. So 480 gives "  8:00" and 75 gives "  1:15".
    QCOMPARE(ColumnTexts(grid, "Time"), (Strings{"  8:00", "  1:15"}));
    // Beside "Id", the Korvex employee's name; the payroll table keeps its fields.
    TMemTable& kx = form->Form().mtKXEmp;
    // A null FindField shows that the Name column is computed only for display. The payroll table
    // itself gets no Name field.
    QCOMPARE(form->Form().mtPay.FindField("Name"), static_cast<TField*>(nullptr));
    // The name column is derived, so the operator cannot type into it.
    QVERIFY(!grid.Model().flags(grid.Model().index(0, 1)).testFlag(Qt::ItemIsEditable));
    Strings names;
    for (int row = 0; row < grid.Model().rowCount(); ++row) names.push_back(FromQt(grid.Model().index(row, 1).data().toString()));
    Strings expected;
    for (const int id : {101, 102}) {
        std::string name;
        // The callback runs once for each stored row of the Korvex employee table. It builds
        // "Last, First" for the matching Id. If no row matches, the name stays empty.
        kx.ReadEveryStoredRow([&] {
            if (kx.FieldByName("Id").AsInteger() == id) {
                name = kx.FieldByName("Last Name").AsString() + ", " + kx.FieldByName("First Name").AsString();
            }
        });
        expected.push_back(name);
    }
    QCOMPARE(names, expected);
    // This check stops the comparison from passing on two lists of empty names.
    QVERIFY(!names[0].empty());
    // The grid's cursor must rest on the first payroll row.
    QCOMPARE(grid.currentIndex().row(), 0);
}

// Runs menu commands from their items and checks what they leave behind.
void WindowTest::menuItemsRunTheirCommands() {
    Start();
    // No wage types are loaded before the import.
    QCOMPARE(Grid("wwDBGrid1")->Model().rowCount(), 0);
    Trigger("LoadWageTypes1");
    QCOMPARE(Find<QTabWidget>("PageControl1")->currentWidget()->objectName(), QString("tsWageTypes"));
    const int wageTypes = Grid("wwDBGrid1")->Model().rowCount();
    QVERIFY(wageTypes > 0);
    // The grid must show every row of the table, no more and no fewer.
    QCOMPARE(form->Form().mtQBPay.RecordCount(), wageTypes);
    QCOMPARE(form->PanelText(1), std::string("Complete"));

    // The exchange fills the hidden "Sand Box" text boxes.
    QVERIFY(!form->memResults().empty());
    QVERIFY(!form->memParse().empty());

    // Answering No must leave the employees as they are. The question and its answer are still
    // recorded.
    form->Modal().AnswerNextBox(false);
    Trigger("ReloadQBEmployees1");
    QCOMPARE(TakeSeen(),
             Strings{"[confirm] Are you sure you want to reload ALL QB employees. ALL manual links will be lost. "
                     "Continue? -> No"});
}

// After each import, the status bar's last run must end with every imported row counted.
void WindowTest::importsShowTheirRows() {
    Start();
    auto* bar = Find<TStatusPanels>("StatusBar1");
    Trigger("LoadWageTypes1");
    const int wageTypes = form->Form().mtQBPay.RecordCount();
    // LastRunEnd pairs the row reached with the total. A run that ended at its last row gives two
    // equal numbers.
    QCOMPARE(bar->LastRunEnd(), std::make_pair(wageTypes, wageTypes));
    // Answering Yes lets the reload run. TakeSeen then throws away the recorded question.
    form->Modal().AnswerNextBox(true);
    Trigger("ReloadQBEmployees1");
    TakeSeen();
    const int employees = form->Form().mtQBEmp.RecordCount();
    // The reload must bring more than three QuickBooks employees.
    QVERIFY(employees > 3);
    QCOMPARE(bar->LastRunEnd(), std::make_pair(employees, employees));
    QVERIFY(!Find<QProgressBar>("ProgressBar1")->isVisible());
}

// Opening a payroll reads its file row by row, and the status bar follows
// until the last row, as for an import.
void WindowTest::loadsShowTheirRows() {
    // The file is large enough that the status bar has many rows to follow.
    Start();
    auto* bar = Find<TStatusPanels>("StatusBar1");
    std::vector<PayRow> rows;
    // Ids 1000 through 1599 make 600 rows, all with the same code and minutes.
    for (int id = 1000; id < 1600; ++id) rows.emplace_back(id, "REG", 480);
    const std::string payroll = WritePayroll(rows);
    form->Modal().ChooseNextFile(payroll);
    Trigger("OpenPayroll1");
    TakeSeen();
    QCOMPARE(form->Form().mtPay.RecordCount(), 600);
    // The run must end at row 600 of 600, with the bar then hidden.
    QCOMPARE(bar->LastRunEnd(), std::make_pair(600, 600));
    QVERIFY(!Find<QProgressBar>("ProgressBar1")->isVisible());
}

// A file dialog answered with cancel ends the command without reporting "Complete".
void WindowTest::cancellingADialogEndsTheCommandWithoutComplete() {
    Start();
    // std::nullopt stands for the operator cancelling the dialog. It is recorded as "(cancelled)".
    form->Modal().ChooseNextFile(std::nullopt);
    Trigger("OpenEmployeefile1");
    QCOMPARE(TakeSeen(), Strings{"[open Employee File|*.bin] (cancelled)"});
    // QTRY_COMPARE keeps processing events until the label matches. The panel text reaches the
    // screen only after the event loop turns.
    QTRY_COMPARE(Find<QLabel>("StatusPanel0")->text(), QString("Operation:Load Employee File"));
    // The progress panel is left empty rather than showing "Complete".
    QTRY_COMPARE(Find<QLabel>("StatusPanel1")->text(), QString());
}

// Checks that the row progress bar can be shown and hidden, and that Auto Link leaves it hidden at
// its end.
void WindowTest::longRunsShowTheirRowsInTheStatusBar() {
    Start();
    auto* bar = Find<QProgressBar>("ProgressBar1");
    // Showing (3, 10) must produce the text "row 3 of 10".
    form->Form().ShowRowProgress(3, 10);
    // Showing waits for the event loop, so visibility is polled. Hiding with (0, 0) is checked at
    // once.
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(bar->text(), QString("row 3 of 10"));
    form->Form().ShowRowProgress(0, 0);
    QVERIFY(!bar->isVisible());

    // Auto Link walks every QuickBooks employee and ends with the bar hidden
    // (a run this short shows its rows once at most: they are coalesced).
    ShowTab(TTab::Employees);
    // ToolButton2 is the Auto Link command.
    Trigger("ToolButton2");
    QVERIFY(!bar->isVisible());
    QCOMPARE(form->PanelText(1), std::string("Complete"));
}

// Closing through Exit must write the changed QuickBooks employee cache to disk.
void WindowTest::exitClosesTheWindowAndSavesWhatChanged() {
    Start();
    TfrmQBExp& frm = form->Form();
    // Changing the first employee's ID marks the employee table as changed. Without a change, Exit
    // would have nothing to save.
    frm.mtQBEmp.First();
    frm.mtQBEmp.Edit();
    frm.mtQBEmp.FieldByName("ID").SetAsInteger(101);
    frm.mtQBEmp.Post();
    const std::string cache = dir->File("qbEmp.bin");
    // The cache file must not exist before Exit, so that its presence afterwards proves Exit wrote
    // it.
    QVERIFY(!std::filesystem::exists(cache));
    Trigger("Exit1");
    QVERIFY(!form->isVisible());
    QVERIFY(std::filesystem::exists(cache));
}

// The payroll file is written before the window starts.
void WindowTest::reportDialogShowsTheValidationReportLineForLine() {
    WritePayroll({{101, "REG", 480}, {900, "BONUS", 30}});
    Start();
    Strings shown;
    QString title, font;
    std::string summary;
    bool fixedPitch = false;
    const QWidget* owner = nullptr;
    // The inspector receives the next report dialog and copies out its title, summary, owner, font
    // and text lines.
    form->Modal().InspectNextReport([&](TfmDlgMemo& dialog) {
        title = dialog.windowTitle();
        summary = dialog.Summary();
        owner = dialog.parentWidget();
        fixedPitch = QFontInfo(dialog.RichEdit1->font()).fixedPitch();
        const std::string text = dialog.Text();
        std::size_t start = 0;
        // Splits the text on CRLF. For "a\r\nb", end is 1, so "a" is pushed and start moves to 3.
        // No further CRLF is found, so the tail "b" is pushed by the next line.
        for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
            shown.push_back(text.substr(start, end - start));
        }
        shown.push_back(text.substr(start));
    });
    Trigger("btnValidate");
    Strings reported;
    // rfind(..., 0) == 0 tests for a prefix. Only entries starting with "| " are report lines, and
    // they are kept without that prefix.
    for (const std::string& entry : TakeSeen()) {
        if (entry.rfind("| ", 0) == 0) reported.push_back(entry.substr(2));
    }
    // The dialog must show the recorded report lines one for one, in the same order.
    QCOMPARE(shown, reported);
    QCOMPARE(shown.front(), std::string());  // the report opens with an empty line
    QVERIFY(std::any_of(shown.begin(), shown.end(), [](const std::string& line) { return line.find("900") != std::string::npos; }));
    QCOMPARE(title, QString("Validation Report"));
    // The payroll holds Ids 101 and 900 and the codes REG and BONUS, hence two of each.
    QCOMPARE(summary, std::string("2 employee Ids and 2 pay codes listed"));
    // The dialog's parent is the main window itself.
    QCOMPARE(owner, static_cast<const QWidget*>(form.get()));
    QVERIFY(fixedPitch);
}

// Builds the memo dialog alone, without a main window, and checks its buttons, its font, how it
// scrolls and how it closes.
void WindowTest::memoDialogIsTheFixedPitchOkDialog() {
    TfmDlgMemo dialog;
    QVERIFY(dialog.OKBtn->isDefault());
    QCOMPARE(dialog.OKBtn->text(), QString("OK"));
    QCOMPARE(dialog.CopyBtn->text(), QString("Copy"));
    QCOMPARE(dialog.SaveBtn->text(), QString("Save..."));
    QVERIFY(dialog.isSizeGripEnabled());
    QCOMPARE(dialog.RichEdit1->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(dialog.RichEdit1->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(dialog.RichEdit1->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QVERIFY(QFontInfo(dialog.RichEdit1->font()).fixedPitch());
    // The fixed-pitch font keeps the application's point size.
    QCOMPARE(dialog.RichEdit1->font().pointSizeF(), QApplication::font().pointSizeF());
    QVERIFY(!dialog.RichEdit1->isReadOnly());

    // Long lines stay whole and the window scrolls to them both ways.
    Strings lines = {"", "first after an empty one"};
    // Four hundred lines, each over 300 characters, are enough to need both scroll bars. Together
    // with the first two lines, that makes 402 lines.
    for (int i = 0; i < 400; ++i) lines.push_back("line " + std::to_string(i) + " " + std::string(300, 'x'));
    dialog.SetLines(lines);
    dialog.show();
    QCoreApplication::processEvents();
    // Block count equal to line count means every block lays out as a single line. Wrapping would
    // make lineCount larger.
    QCOMPARE(dialog.RichEdit1->document()->blockCount(), static_cast<int>(lines.size()));
    QCOMPARE(dialog.RichEdit1->document()->lineCount(), static_cast<int>(lines.size()));
    QVERIFY(dialog.RichEdit1->horizontalScrollBar()->isVisible());
    QVERIFY(dialog.RichEdit1->verticalScrollBar()->isVisible());
    // Text joins the lines with CRLF, so the empty first line becomes a leading "\r\n". Two
    // characters plus the 24 of the next line give 26.
    QCOMPARE(dialog.Text().substr(0, 26), std::string("\r\nfirst after an empty one"));
    const QSize before = dialog.size();
    // The dialog must accept a resize to exactly the requested size.
    dialog.resize(before + QSize(100, 100));
    QCOMPARE(dialog.size(), before + QSize(100, 100));
    dialog.hide();

    // The close box ends Execute as OK does.
    QTimer::singleShot(0, &dialog, [&] { dialog.close(); });
    dialog.Execute();
    QVERIFY(!dialog.isVisible());
    // So does Enter, the OK button holding the focus when the dialog opens.
    QWidget* focused = nullptr;
    // The key goes to whatever widget holds the focus when the dialog opens, which must be the OK
    // button.
    QTimer::singleShot(0, &dialog, [&] {
        focused = dialog.focusWidget();
        QTest::keyClick(focused, Qt::Key_Return);
    });
    dialog.Execute();
    QCOMPARE(focused, static_cast<QWidget*>(dialog.OKBtn));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// The three Ids 900, 901 and 101 with the two codes BONUS and XX give the summary checked below.
void WindowTest::reportWindowCopiesAndSavesItsText() {
    WritePayroll({{900, "BONUS", 30}, {901, "BONUS", 30}, {101, "XX", 30}});
    Start();
    const std::string saved = dir->File("report.txt");
    QString copied;
    form->Modal().InspectNextReport([&](TfmDlgMemo& dialog) {
        QCOMPARE(dialog.Summary(), std::string("3 employee Ids and 2 pay codes listed"));
        // Copy puts the lines on the clipboard joined by "\n", with no trailing newline.
        dialog.CopyBtn->click();
        copied = QGuiApplication::clipboard()->text();
        // The file answer is queued inside the inspector, because the Save button asks for a file
        // while the dialog is open.
        form->Modal().ChooseNextFile(saved);
        dialog.SaveBtn->click();
        // A cancelled save writes nothing and shows nothing.
        form->Modal().ChooseNextFile(std::nullopt);
        dialog.SaveBtn->click();
    });
    Trigger("btnValidate");
    Strings reported;
    Strings files;
    for (const std::string& entry : TakeSeen()) {
        if (entry.rfind("| ", 0) == 0) reported.push_back(entry.substr(2));
        if (entry.rfind("[save ", 0) == 0) files.push_back(entry);
    }
    // Both save dialogs are recorded, the second one as cancelled.
    QCOMPARE(files, (Strings{"[save Text File|*.txt] " + saved, "[save Text File|*.txt] (cancelled)"}));
    std::string expected;
    // The saved file ends every line with CRLF, the last line included.
    for (const std::string& line : reported) expected += line + "\r\n";
    QCOMPARE(kvr::test::TempDir::Read(saved), expected);
    QString copiedExpected;
    // Each line after the first is preceded by "\n", so the copied text has no final newline.
    for (std::size_t i = 0; i < reported.size(); ++i) copiedExpected += (i ? "\n" : "") + QString::fromStdString(reported[i]);
    QCOMPARE(copied, copiedExpected);
}

// Each Posting Report summary counts the rows posted, the rows already in QuickBooks and the rows
// not sent.
void WindowTest::postingReportCountsWhatThePassDid() {
    // Two rows post, one earn code no wage type has is not sent; posting the
    // same payroll again finds the two in QuickBooks already.
    WritePayroll({{101, "REG", 480}, {102, "REG", 60}, {101, "ZZ", 30}});
    Start();
    Trigger("LoadWageTypes1");
    TDBGrid& wages = *Grid("wwDBGrid1");
    // setData returns true only if the model accepted the edit. Giving the first wage type the
    // earn code "REG" lets REG rows post.
    QVERIFY(wages.Model().setData(wages.Model().index(0, ColumnOf(wages, "EID")), "REG"));
    ShowTab(TTab::Employees);
    // Auto Link joins the employees so that the payroll rows have somewhere to post.
    Trigger("ToolButton2");
    ShowTab(TTab::Payroll);
    Strings summaries, titles;
    // The same inspector serves both passes, so the summaries and titles are collected in pass
    // order.
    const auto inspect = [&](TfmDlgMemo& dialog) {
        summaries.push_back(dialog.Summary());
        titles.push_back(FromQt(dialog.windowTitle()));
    };
    form->Modal().InspectNextReport(inspect);
    Trigger("PostPayrolltoQB1");
    // The first pass left a row unsent. Reloading qbData.bin brings back all three rows for a
    // second pass.
    form->Form().LoadPayroll(dir->File("qbData.bin"));
    form->Modal().InspectNextReport(inspect);
    Trigger("PostPayrolltoQB1");
    QCOMPARE(titles, (Strings{"Posting Report", "Posting Report"}));
    QCOMPARE(summaries, (Strings{"2 rows posted, 0 rows already in QuickBooks, 1 row not sent",
                                 "0 rows posted, 2 rows already in QuickBooks, 1 row not sent"}));
}

// A pass that sends every row must disable posting, keep validation enabled and remove qbData.bin.
void WindowTest::postingOverTheSimulatorDisablesPost() {
    WritePayroll({{101, "REG", 480}, {102, "REG", 60}});
    Start();
    Trigger("LoadWageTypes1");
    // The operator types the earn code into the first wage type.
    TDBGrid& wages = *Grid("wwDBGrid1");
    // Mapping REG onto the first wage type lets both payroll rows post.
    QVERIFY(wages.Model().setData(wages.Model().index(0, ColumnOf(wages, "EID")), "REG"));
    ShowTab(TTab::Employees);
    Trigger("ToolButton2");  // Auto Link

    ShowTab(TTab::Payroll);
    Trigger("btnPost");
    // A pass with every row sent records nothing for the operator to see.
    QCOMPARE(TakeSeen(), Strings{});
    QVERIFY(!Find<QPushButton>("btnPost")->isEnabled());
    QVERIFY(!form->findChild<QAction*>("PostPayrolltoQB1")->isEnabled());
    QVERIFY(Find<QPushButton>("btnValidate")->isEnabled());
    // The simulator's company file must now hold exactly the two time entries.
    QCOMPARE(qbsim::CompanyFile(company).TimeEntries().size(), std::size_t{2});
    QVERIFY2(!std::filesystem::exists(dir->File("qbData.bin")), "a clean pass archives the payroll");
    QVERIFY(!Find<QWidget>("ProgressBar1")->isVisible());
}

// Checks that a long run of progress texts is shown only at the status bar's interval, and that
// the last text and row still appear.
void WindowTest::statusTextsAreShownAtMostThirtyTimesASecond() {
    Start();
    auto* bar = Find<TStatusPanels>("StatusBar1");
    auto* panel = Find<QLabel>("StatusPanel1");
    auto* progress = Find<QProgressBar>("ProgressBar1");
    // Waiting one full interval first means the run starts with no showing pending.
    QTest::qWait(TStatusPanels::kShowIntervalMs);
    // A long run tells its progress many thousand times, pumping events
    // after each text as the core does.
    const int before = bar->Showings();
    QElapsedTimer clock;
    clock.start();
    int rows = 0;
    // Reports progress as fast as it can for 300 ms.
    while (clock.elapsed() < 300) {
        ++rows;
        form->Form().ShowProgress("row " + std::to_string(rows));
        form->Form().ShowRowProgress(rows, 1000000);
    }
    const qint64 elapsed = clock.elapsed();
    const int showings = bar->Showings() - before;
    // More than 100 rows makes sure the throttle actually has something to hold back.
    QVERIFY2(rows > 100, qPrintable(QString("%1 rows").arg(rows)));
    // The count of showings is bounded by the elapsed time over the interval, plus two. With a 33
    // ms interval, a 301 ms run allows at most 301 / 33 + 2 = 11 showings.
    QVERIFY2(showings >= 1 && showings <= elapsed / TStatusPanels::kShowIntervalMs + 2,
             qPrintable(QString("%1 showings of %2 rows in %3 ms").arg(showings).arg(rows).arg(elapsed)));
    // The last text and row always reach the screen.
    QTRY_COMPARE(panel->text(), QString("row %1").arg(rows));
    QTRY_COMPARE(progress->value(), rows);
    QCOMPARE(form->PanelText(1), "row " + std::to_string(rows));
    form->Form().ShowRowProgress(0, 0);
    QVERIFY(!progress->isVisible());
}

// Checks that the row progress still reaches the screen when the loop never lets the event loop
// run.
void WindowTest::rowsAreShownWhileARunLetsNoEventsIn() {
    Start();
    auto* bar = Find<TStatusPanels>("StatusBar1");
    auto* progress = Find<QProgressBar>("ProgressBar1");
    QTest::qWait(TStatusPanels::kShowIntervalMs);
    // An import reads its records telling only their row, never letting the
    // window take events itself.
    const int before = bar->Showings();
    QElapsedTimer clock;
    clock.start();
    int row = 0;
    int seenValue = 0;
    while (clock.elapsed() < 300) {
        form->Form().ShowRowProgress(++row, 1000000);
        // The bar's value is read after each call. A maximum above 1 shows that the bar was
        // updated from inside ShowRowProgress itself.
        seenValue = std::max(seenValue, progress->value());
    }
    const int showings = bar->Showings() - before;
    // At least three showings must happen within 300 ms, and no more than the interval allows.
    QVERIFY2(showings >= 3 && showings <= clock.elapsed() / TStatusPanels::kShowIntervalMs + 2,
             qPrintable(QString("%1 showings of %2 rows").arg(showings).arg(row)));
    QVERIFY(seenValue > 1);
    form->Form().ShowRowProgress(0, 0);
}

// Checks the shortcuts, the mnemonics and the About text.
void WindowTest::menusHaveMnemonicsShortcutsAndAbout() {
    Start();
    QCOMPARE(form->findChild<QAction*>("OpenPayroll1")->shortcut(), QKeySequence("Ctrl+O"));
    QCOMPARE(form->findChild<QAction*>("ValidatePayroll1")->shortcut(), QKeySequence("F5"));
    QCOMPARE(form->findChild<QAction*>("Exit1")->shortcut(), QKeySequence("Ctrl+Q"));
    // Every menu and item has a mnemonic, none twice within one menu.
    for (const QAction* menu : form->menuBar()->actions()) {
        // The pattern "&[^&]" finds an ampersand followed by a character other than a second
        // ampersand.
        QVERIFY2(menu->text().contains(QRegularExpression("&[^&]")), qPrintable(menu->text()));
        QSet<QChar> letters;
        for (const QAction* item : menu->menu()->actions()) {
            if (item->isSeparator()) continue;
            const qsizetype at = item->text().indexOf(QRegularExpression("&[^&]"));
            QVERIFY2(at >= 0, qPrintable(item->text()));
            // Letters are lowercased, so "&O" and "&o" in one menu count as the same mnemonic.
            const QChar letter = item->text().at(at + 1).toLower();
            QVERIFY2(!letters.contains(letter), qPrintable(item->text()));
            letters.insert(letter);
        }
    }

    // Ctrl+O opens the payroll file dialog.
    form->activateWindow();
    form->Modal().ChooseNextFile(std::nullopt);
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(TakeSeen(), Strings{"[open Payroll File|*.bin] (cancelled)"});

    form->Modal().AnswerNextBox();
    Trigger("AboutKVRTime1");
    const Strings about = TakeSeen();
    QCOMPARE(about.size(), std::size_t{1});
    // The About text must open with the product name and version on a line of its own.
    QVERIFY2(about[0].starts_with(std::string("[info] KVRTime ") + KVR_VERSION + "\n"), about[0].c_str());
    for (const std::string& part : {std::string("Qt ") + qVersion(), std::string("GNU Lesser General Public License"),
                                    std::string("licence agreement")}) {
        QVERIFY2(about[0].find(part) != std::string::npos, part.c_str());
    }
}

// Checks that the window layout is saved to its own section of the configuration file and restored
// at the next start.
void WindowTest::windowLayoutIsRememberedInItsOwnSection() {
    // The file starts with a settings section and an unrelated section. Both must come through the
    // save unchanged.
    dir->Write("KVRTime.cfg",
               "[SPECIAL]\r\nQBEdition=0\r\nQBCompany=" + company + "\r\n[Other]\r\nKeep=this\r\n");
    Start();
    form->resize(900, 640);
    form->move(40, 30);
    auto* splitter = Find<QSplitter>("Splitter1");
    // The sizes are read back after they are set, and that read-back becomes the expected value,
    // because the splitter may adjust the requested sizes.
    splitter->setSizes({300, 100});
    const QList<int> sizes = splitter->sizes();
    TDBGrid& grid = *Grid("wwDBGrid2");
    const int lastName = ColumnOf(grid, "LastName");
    grid.horizontalHeader()->resizeSection(lastName, 211);  // as the operator drags it
    // Stop closes the window, which writes the layout into the configuration file.
    Stop();
    const std::string config = kvr::test::TempDir::Read(dir->File("KVRTime.cfg"));
    QVERIFY2(config.find("[Other]\r\nKeep=this\r\n") != std::string::npos, config.c_str());
    QVERIFY2(config.find("QBCompany=" + company + "\r\n") != std::string::npos, config.c_str());
    QVERIFY2(config.find("[Window]\r\n") != std::string::npos, config.c_str());
    // A column width is stored as "Columns <grid>=<column>=<width>".
    QVERIFY2(config.find("Columns wwDBGrid2=LastName=211\r\n") != std::string::npos, config.c_str());

    // A second start must restore the size, position, splitter sizes and dragged column width.
    Start();
    QCOMPARE(form->size(), QSize(900, 640));
    QCOMPARE(form->pos(), QPoint(40, 30));
    QCOMPARE(Find<QSplitter>("Splitter1")->sizes(), sizes);
    // The dragged width is kept over a fresh load; the other columns fit.
    QCOMPARE(Grid("wwDBGrid2")->horizontalHeader()->sectionSize(lastName), 211);
    // Reloading the employees refills the grid. The dragged width must still survive it.
    form->Modal().AnswerNextBox(true);
    Trigger("ReloadQBEmployees1");
    QCOMPARE(Grid("wwDBGrid2")->horizontalHeader()->sectionSize(lastName), 211);
}

// Checks each answer to the question asked when the employee cache cannot be written on close.
void WindowTest::aFailedSaveOnCloseAsksWhatToDo() {
    Start();
    TfrmQBExp& frm = form->Form();
    // The employee cache cannot be written: its path is a folder.
    const std::string blocked = dir->File("blocked");
    // Writing a file to a path that is a directory fails, so each close attempts a save that
    // fails.
    std::filesystem::create_directory(blocked);
    frm.fnQBEmp = blocked;
    const auto change = [&frm] {
        frm.mtQBEmp.First();
        frm.mtQBEmp.Edit();
        frm.mtQBEmp.FieldByName("ID").SetAsInteger(101);
        frm.mtQBEmp.Post();
    };
    change();

    // Cancel: the window stays, with the change.
    form->Modal().AnswerNextCloseQuestion(TCloseAnswer::Cancel);
    // close() returns false when the close event is ignored, so the window stays open.
    QVERIFY(!form->close());
    QVERIFY(form->isVisible());
    Strings seen = TakeSeen();
    QCOMPARE(seen.size(), std::size_t{1});
    QVERIFY2(seen[0].starts_with("[not saved] ") && seen[0].ends_with(" -> Cancel"), seen[0].c_str());
    // The table is still marked as changed, so a later close tries to save again.
    QVERIFY(frm.fEmpModified);

    // Retry tries again; failing again, it asks again.
    form->Modal().AnswerNextCloseQuestion(TCloseAnswer::Retry);
    form->Modal().AnswerNextCloseQuestion(TCloseAnswer::Cancel);
    QVERIFY(!form->close());
    seen = TakeSeen();
    QCOMPARE(seen.size(), std::size_t{2});
    QVERIFY(seen[0].ends_with(" -> Retry"));
    QVERIFY(seen[1].ends_with(" -> Cancel"));
    // Once the cache can be written, closing saves it without a question.
    frm.fnQBEmp = dir->File("qbEmp.bin");
    QVERIFY(form->close());
    QCOMPARE(TakeSeen(), Strings{});
    QVERIFY(std::filesystem::exists(dir->File("qbEmp.bin")));

    // Close Without Saving: closes and writes nothing.
    Stop();
    // Removing the cache lets the final check prove that Close Without Saving wrote nothing.
    std::filesystem::remove(dir->File("qbEmp.bin"));
    Start();
    TfrmQBExp& again = form->Form();
    again.fnQBEmp = blocked;
    again.mtQBEmp.First();
    again.mtQBEmp.Edit();
    again.mtQBEmp.FieldByName("ID").SetAsInteger(102);
    again.mtQBEmp.Post();
    form->Modal().AnswerNextCloseQuestion(TCloseAnswer::CloseWithoutSaving);
    QVERIFY(form->close());
    seen = TakeSeen();
    QCOMPARE(seen.size(), std::size_t{1});
    QVERIFY(seen[0].ends_with(" -> Close Without Saving"));
    QVERIFY(!std::filesystem::exists(dir->File("qbEmp.bin")));
    // Closed for good: the fixture's own closing would ask again.
    testers.clear();
    form.reset();
}

// While a command runs, the controls must look disabled, but the core's own record of enabling
// must stay unchanged.
void WindowTest::controlsLookDisabledWhileACommandRuns() {
    WritePayroll({{101, "REG", 480}});
    Start();
    ShowTab(TTab::Employees);
    struct Seen {
        // The look flags start true and are combined with &&, so one disabled observation keeps
        // them false. coreState keeps the last observation.
        bool button = true, item = true, box = true, coreState = false;
    } during;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&] {
        // Ticks outside a command are ignored, so only what is seen during the run counts.
        if (!form->Form().CommandRunning()) return;
        during.button = during.button && Find<QPushButton>("btnValidate")->isEnabled();
        during.item = during.item && form->findChild<QAction*>("OpenPayroll1")->isEnabled();
        during.box = during.box && Find<QCheckBox>("cbRef")->isEnabled();
        // The core's own enabling is kept behind the look.
        during.coreState = form->Enabled(TControl::btnValidate);
    });
    watcher.start(0);
    Trigger("ToolButton2");  // Auto Link lets the window take events
    watcher.stop();
    QVERIFY(!during.button);
    QVERIFY(!during.item);
    QVERIFY(!during.box);
    // The core still counts the validate button as enabled while it only looks disabled.
    QVERIFY(during.coreState);
    // When the run ends, every control looks enabled again.
    QVERIFY(Find<QPushButton>("btnValidate")->isEnabled());
    QVERIFY(form->findChild<QAction*>("OpenPayroll1")->isEnabled());
    QVERIFY(Find<QCheckBox>("cbRef")->isEnabled());
}

// A cancelled post keeps its payroll, and a later post sends only the rows not yet sent.
void WindowTest::cancelStopsPostingBetweenRowsAndALaterPostSendsTheRest() {
    std::vector<PayRow> rows;
    // Index i gives Id 101 + i % 3 and code REG for i < 3, OT after that, with minutes 60 + i. So
    // there are six rows: Ids 101, 102, 103 twice each, at 60 to 65 minutes.
    for (int i = 0; i < 6; ++i) rows.push_back({101 + i % 3, i < 3 ? "REG" : "OT", 60 + i});
    WritePayroll(rows);
    Start();
    Trigger("LoadWageTypes1");
    TDBGrid& wages = *Grid("wwDBGrid1");
    // REG and OT are mapped onto the first two wage types, so every row can post.
    QVERIFY(wages.Model().setData(wages.Model().index(0, ColumnOf(wages, "EID")), "REG"));
    QVERIFY(wages.Model().setData(wages.Model().index(1, ColumnOf(wages, "EID")), "OT"));
    ShowTab(TTab::Employees);
    Trigger("ToolButton2");
    ShowTab(TTab::Payroll);

    // The operator clicks "Cancel" as soon as it shows beside the progress bar.
    auto* cancel = Find<QPushButton>("btnCancel");
    QTimer clicker;
    // The flag allows only one click during the pass, so the post is cancelled just once.
    bool clicked = false;
    connect(&clicker, &QTimer::timeout, this, [&] {
        if (!clicked && cancel->isVisible() && cancel->isEnabled()) {
            clicked = true;
            cancel->click();
        }
    });
    clicker.start(0);
    Strings report;
    std::string summary;
    form->Modal().InspectNextReport([&](TfmDlgMemo& dialog) { summary = dialog.Summary(); });
    Trigger("PostPayrolltoQB1");
    clicker.stop();
    QVERIFY(clicked);
    for (const std::string& entry : TakeSeen()) {
        if (entry.rfind("| ", 0) == 0) report.push_back(entry.substr(2));
    }
    QVERIFY(!cancel->isVisible());
    const std::size_t sent = qbsim::CompanyFile(company).TimeEntries().size();
    // The cancel must land between rows: at least one sent and at least one left.
    QVERIFY2(sent >= 1 && sent < rows.size(), qPrintable(QString("%1 sent").arg(sent)));
    QCOMPARE(report.back(), std::string("Cancelled by the operator"));
    // For example, with 2 rows sent the summary reads "2 rows posted, 0 rows already in
    // QuickBooks, 4 rows not sent".
    QCOMPARE(summary, std::to_string(sent) + (sent == 1 ? " row" : " rows") + " posted, 0 rows already in QuickBooks, " +
                          std::to_string(rows.size() - sent) + " rows not sent");
    QVERIFY2(std::filesystem::exists(dir->File("qbData.bin")), "a cancelled pass keeps its payroll");

    // The next pass sends the rest, and nothing twice.
    form->Form().LoadPayroll(dir->File("qbData.bin"));
    Trigger("PostPayrolltoQB1");
    QCOMPARE(qbsim::CompanyFile(company).TimeEntries().size(), rows.size());
}

// A cancelled Auto Link keeps the links it has already made, and a second run completes the rest.
void WindowTest::cancelStopsAutoLinkKeepingTheLinksMade() {
    Start();
    ShowTab(TTab::Employees);
    auto* cancel = Find<QPushButton>("btnCancel");
    QTimer clicker;
    // Each tick clicks Cancel whenever it can, so the run stops as early as possible.
    connect(&clicker, &QTimer::timeout, this, [&] {
        if (cancel->isVisible() && cancel->isEnabled()) cancel->click();
    });
    clicker.start(0);
    Trigger("ToolButton2");
    clicker.stop();
    QCOMPARE(form->PanelText(1), std::string("Cancelled by the operator"));
    QVERIFY(!cancel->isVisible());
    const auto linked = [&] {
        TMemTable& employees = form->Form().mtQBEmp;
        int count = 0;
        // An employee counts as linked when its ID is above zero. The comparison adds 1 or 0 to
        // the count.
        for (employees.First(); !employees.Eof(); employees.Next()) count += employees.FieldByName("ID").AsInteger() > 0;
        return count;
    };
    // Fewer than three links show that the run stopped before reaching every employee.
    QVERIFY2(linked() < 3, qPrintable(QString("%1 linked").arg(linked())));
    // Run again to its end, it links the rest.
    Trigger("ToolButton2");
    QCOMPARE(form->PanelText(1), std::string("Complete"));
    QCOMPARE(linked(), 3);
}

// Checks that a status panel grows to fit its whole text and does not shrink again afterwards.
void WindowTest::statusPanelsWidenToShowTheirWholeText() {
    Start();
    auto* operation = Find<QLabel>("StatusPanel0");
    auto* progress = Find<QLabel>("StatusPanel1");
    const auto fits = [](const QLabel* panel) {
        // A panel fits when the width inside its margins is at least the width of its text in its
        // own font.
        return panel->contentsRect().width() >= panel->fontMetrics().horizontalAdvance(panel->text());
    };
    form->SetPanelText(0, "Operation:Synchronize Employees with a longer name than any");
    form->SetPanelText(1, " Sending Payroll ... and more");
    QTRY_COMPARE(operation->text(), QString("Operation:Synchronize Employees with a longer name than any"));
    QTRY_COMPARE(progress->text(), QString(" Sending Payroll ... and more"));
    QVERIFY(fits(operation));
    QVERIFY(fits(progress));
    // The long text must push the operation panel past its starting width of 200.
    QVERIFY(operation->width() > 200);
    // A shorter text leaves the panel as wide: the bar does not shift.
    const int wide = operation->width();
    form->SetPanelText(0, "Operation:Post Payroll");
    QTRY_COMPARE(operation->text(), QString("Operation:Post Payroll"));
    // The panel keeps its width, so the panels after it stay where they are.
    QCOMPARE(operation->width(), wide);
}

}  // namespace kvr::gui::test

// QTEST_MAIN creates the application and runs every slot. The moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(kvr::gui::test::WindowTest)
#include "window_test.moc"
