// The grids over the memory tables: colours, title sorts, typed "Time"
// text, the current row kept in step both ways, and the models checked by
// QAbstractItemModelTester (in the fixture) while their tables change.
#include <QCheckBox>
#include <QColor>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <exception>

#include "gui/memo_dialog.h"
#include "gui_fixture.h"
#include "support/collation.h"
#include "support/util_time.h"

namespace kvr::gui::test {

// Qt Test runs each private slot as a test case. Around each one, the fixture's init builds a
// fresh folder, and its cleanup closes the window and fails the case if any modal box went
// unscripted.
class GridTest : public GuiFixture {
    Q_OBJECT

private slots:
    void unlinkedEmployeeRowsAreYellowAndLinkedOnesAreNot();
    void invalidPayrollCellsAreYellow();
    void titleClickSortsTheEmployeeGridsOnly();
    void typedTimeIsStoredAsMinutes();
    void badTimeTextLeavesTheValueAndShowsTheError();
    void currentRowFollowsTheTableBothWays();
    void modelsStayConsistentWhileRowsChange();
    void columnsFitWholeNamesAndKeepWhatTheOperatorDragged();
    void aLongerTextAfterManyShortOnesWidensItsColumn();
    void findBoxMovesToTheNextMatchAsTheOperatorTypes();
    void emptyGridsSayWhatToDoFirst();

private:
    // Only exact pure yellow counts. The column defaults to 0.
    bool Yellow(const TDBGrid& grid, int row, int column = 0) const {
        return grid.Model().index(row, column).data(Qt::BackgroundRole) == QVariant(QColor(255, 255, 0));
    }
    static QString Tip(const TDBGrid& grid, int row, int column) {
        return grid.Model().index(row, column).data(Qt::ToolTipRole).toString();
    }
    // A yellow cell's text is dark whatever the desktop's theme; others keep the grid's.
    static bool DarkText(const TDBGrid& grid, int row, int column) {
        return grid.Model().index(row, column).data(Qt::ForegroundRole) == QVariant(QColor(Qt::black));
    }
    // Types text into the cell's editor and presses Enter, as the operator does.
    void TypeIntoCell(TDBGrid& grid, int row, int column, const QString& text) {
        const QModelIndex cell = grid.Model().index(row, column);
        grid.setCurrentIndex(cell);
        grid.edit(cell);
        // The editor may be the cell's index widget or only a child of the grid, so both are
        // searched. A failing QVERIFY returns from this helper only, so the calling test goes on.
        auto* editor = qobject_cast<QLineEdit*>(grid.indexWidget(cell) ? grid.indexWidget(cell)
                                                                        : grid.findChild<QLineEdit*>());
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // Lets the work queued by the commit run, so the caller sees its effects.
        QCoreApplication::processEvents();
    }
};

void GridTest::unlinkedEmployeeRowsAreYellowAndLinkedOnesAreNot() {
    Start();
    ShowTab(TTab::Employees);
    Trigger("ToolButton2");  // Auto Link: three of the employees
    const TDBGrid& grid = *Grid("wwDBGrid2");
    const int idColumn = ColumnOf(grid, "ID");
    int linked = 0;
    for (int row = 0; row < grid.Model().rowCount(); ++row) {
        // A row is linked when its ID column holds a positive number. Every cell of an unlinked
        // row must be yellow, with dark text and the tip, and no cell of a linked row may be.
        const bool isLinked = grid.Model().index(row, idColumn).data().toInt() > 0;
        linked += isLinked;
        for (int column = 0; column < grid.Model().columnCount(); ++column) {
            QVERIFY2(Yellow(grid, row, column) == !isLinked, qPrintable(QString("row %1 column %2").arg(row).arg(column)));
            QCOMPARE(DarkText(grid, row, column), !isLinked);
            QCOMPARE(Tip(grid, row, column), isLinked ? QString() : QString("Not joined to a Korvex employee"));
        }
    }
    QCOMPARE(linked, 3);
    const TDBGrid& lower = *Grid("wwDBGrid3");
    // The lower grid wwDBGrid3 is never coloured, whatever its rows.
    for (int row = 0; row < lower.Model().rowCount(); ++row) QVERIFY(!Yellow(lower, row));
}

void GridTest::invalidPayrollCellsAreYellow() {
    // Ids 101 and 102 are in the fixture's time-system list and 900 is not. BONUS is given to no
    // wage type, while REG goes to the first wage type just below.
    WritePayroll({{101, "REG", 480}, {900, "REG", 30}, {102, "BONUS", 60}});
    Start();
    Trigger("LoadWageTypes1");
    TDBGrid& wages = *Grid("wwDBGrid1");
    // Writes REG into the EID column of the first wage type.
    QVERIFY(wages.Model().setData(wages.Model().index(0, ColumnOf(wages, "EID")), "REG"));
    ShowTab(TTab::Employees);
    Trigger("ToolButton2");  // Auto Link: 101 to 103

    // The grid repaints as validation ends, before its report is closed.
    TDBGrid& grid = *Grid("wwDBGrid4");
    // Stays -1 if the report never opens, and the check after validation then fails.
    int paintsBeforeReport = -1;
    int paints = 0;
    // Counts the paint events reaching the viewport and lets every event through.
    struct PaintCounter : QObject {
        int& count;
        explicit PaintCounter(int& counter) : count(counter) {}
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::Paint;
            return false;
        }
    } counter(paints);
    grid.viewport()->installEventFilter(&counter);
    // The callback runs while the validation report is open, so any paints counted by then
    // happened before the operator could close it.
    form->Modal().InspectNextReport([&](TfmDlgMemo&) {
        QCoreApplication::processEvents();
        paintsBeforeReport = paints;
    });
    ShowTab(TTab::Payroll);
    QCoreApplication::processEvents();
    // Paints from the tab change are cleared, so only those caused by validation count.
    paints = 0;
    Trigger("btnValidate");
    QVERIFY2(paintsBeforeReport > 0, "the grid was not repainted when validation ended");

    const int id = ColumnOf(grid, "Id"), earn = ColumnOf(grid, "Earn"), time = ColumnOf(grid, "Time");
    QCOMPARE(grid.Model().rowCount(), 3);
    for (int row = 0; row < grid.Model().rowCount(); ++row) {
        // Each cell's colour and tip follow only its own fault: an unknown Id marks only the Id
        // cell, an unused code marks only the Earn cell, and the Time cell is never marked.
        const bool badId = grid.Model().index(row, id).data().toInt() == 900;
        const bool badCode = grid.Model().index(row, earn).data().toString() == "BONUS";
        QCOMPARE(Yellow(grid, row, id), badId);
        QCOMPARE(Yellow(grid, row, earn), badCode);
        QVERIFY(!Yellow(grid, row, time));
        QCOMPARE(DarkText(grid, row, id), badId);
        QCOMPARE(Tip(grid, row, id),
                 badId ? QString("Employee Id not found in QuickBooks (not linked to a QuickBooks employee)") : QString());
        QCOMPARE(Tip(grid, row, earn), badCode ? QString("Pay code given to no wage type") : QString());
        QCOMPARE(Tip(grid, row, time), QString());
    }
}

void GridTest::columnsFitWholeNamesAndKeepWhatTheOperatorDragged() {
    Start();
    TDBGrid& grid = *Grid("wwDBGrid2");
    // A column fits when no text, capped at MaxFitWidth less 8 pixels, is wider than the section,
    // and the section is no wider than MaxFitWidth. Very long texts may be cut, but widths stay
    // bounded.
    const auto fits = [&grid](int column) {
        const int width = grid.horizontalHeader()->sectionSize(column);
        for (int row = 0; row < grid.Model().rowCount(); ++row) {
            const QString text = grid.Model().index(row, column).data().toString();
            const int needed = std::min(grid.fontMetrics().horizontalAdvance(text), grid.MaxFitWidth() - 8);
            if (needed > width) return false;
        }
        return width <= grid.MaxFitWidth();
    };
    for (const char* field : {"LastName", "FirstName", "ListId"}) QVERIFY2(fits(ColumnOf(grid, field)), field);

    // An edit that makes a name longer widens its column.
    TMemTable& employees = form->Form().mtQBEmp;
    const int lastName = ColumnOf(grid, "LastName");
    const int before = grid.horizontalHeader()->sectionSize(lastName);
    // First, Edit, set and Post are the table's edit cycle. The grid must follow the post without
    // a reload.
    employees.First();
    employees.Edit();
    employees.FieldByName("LastName").SetAsString("Vanderstraeten-Oppenheimer");
    employees.Post();
    QVERIFY(grid.horizontalHeader()->sectionSize(lastName) > before);
    QVERIFY(fits(lastName));

    // A column the operator sized keeps that width through edits and loads.
    const int firstName = ColumnOf(grid, "FirstName");
    // Sizing the section by hand makes the width the operator's own. The edit and the reload below
    // must both leave it at 37.
    grid.horizontalHeader()->resizeSection(firstName, 37);
    employees.Edit();
    employees.FieldByName("FirstName").SetAsString("Maximiliana-Theodora");
    employees.Post();
    QCOMPARE(grid.horizontalHeader()->sectionSize(firstName), 37);
    // The reload asks a yes/no box first. AnswerNextBox(true) scripts the yes; without it, cleanup
    // would fail the test.
    form->Modal().AnswerNextBox(true);
    Trigger("ReloadQBEmployees1");
    QCOMPARE(grid.horizontalHeader()->sectionSize(firstName), 37);
    QVERIFY(fits(lastName));

    // Wage types: the "EID" column the operator types codes into shows them whole.
    Trigger("LoadWageTypes1");
    TDBGrid& wages = *Grid("wwDBGrid1");
    QVERIFY(wages.Model().setData(wages.Model().index(0, ColumnOf(wages, "EID")), "OVTM"));
    const int eid = ColumnOf(wages, "EID");
    QVERIFY(wages.horizontalHeader()->sectionSize(eid) >= wages.fontMetrics().horizontalAdvance("OVTM"));
}

// A large company's payroll: thousands of four-digit Ids, then five-digit
// ones; the column fits those too.
void GridTest::aLongerTextAfterManyShortOnesWidensItsColumn() {
    Start();
    std::vector<PayRow> rows;
    // Ids 101 to 140 give 40 short rows, then 123456 is appended, 41 rows in all. The one wider Id
    // at the end must still widen the column.
    for (int id = 101; id <= 140; ++id) rows.emplace_back(id, "REG", 480);
    rows.emplace_back(123456, "REG", 480);
    // Answers the open-file dialog with the export just written.
    form->Modal().ChooseNextFile(WritePayroll(rows));
    Trigger("OpenPayroll1");
    // Consumes the modal entries the load recorded, so later TakeSeen calls start fresh.
    TakeSeen();
    TDBGrid& grid = *Grid("wwDBGrid4");
    QCOMPARE(grid.Model().rowCount(), 41);
    const int id = ColumnOf(grid, "Id");
    QVERIFY(grid.horizontalHeader()->sectionSize(id) >= grid.fontMetrics().horizontalAdvance("123456"));
}

void GridTest::findBoxMovesToTheNextMatchAsTheOperatorTypes() {
    Start();
    TDBGrid& grid = *Grid("wwDBGrid2");
    TMemTable& employees = form->Form().mtQBEmp;
    const int lastName = ColumnOf(grid, "LastName");
    // Two employees whose last names share their start, far apart.
    employees.Last();
    employees.Edit();
    employees.FieldByName("LastName").SetAsString("Zyxwabc");
    employees.Post();
    // RecNo is compared directly with grid row numbers, so both count from zero.
    const int last = employees.RecNo();
    employees.First();
    employees.Next();
    employees.Edit();
    employees.FieldByName("LastName").SetAsString("Zyxwdef");
    employees.Post();
    const int second = employees.RecNo();
    employees.First();

    ShowTab(TTab::Employees);
    form->activateWindow();
    // Ctrl+F must move the focus into the Employees tab's find box. QTRY_VERIFY waits, because the
    // focus can arrive after queued events.
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    auto* box = Find<QLineEdit>("edFind2");
    QTRY_VERIFY(box->hasFocus());
    // zyx matches both names regardless of case. The search starts from the first row, so the
    // nearer match, the second record, becomes current in both the table and the grid.
    QTest::keyClicks(box, "zyx");
    QCOMPARE(employees.RecNo(), second);
    QCOMPARE(grid.currentIndex().row(), second);
    // Typing on keeps a row that still matches, or moves to the next one.
    QTest::keyClicks(box, "w");
    QCOMPARE(employees.RecNo(), second);
    // Enter moves to the next match after the current one and wraps past the end, as the following
    // Return shows.
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(employees.RecNo(), last);
    QTest::keyClick(box, Qt::Key_Return);  // round to the top again
    QCOMPARE(employees.RecNo(), second);
    // zyxwa now matches only Zyxwabc, so the current row moves to it.
    QTest::keyClicks(box, "a");
    QCOMPARE(employees.RecNo(), last);
    QCOMPARE(FromQt(grid.Model().index(last, lastName).data().toString()), std::string("Zyxwabc"));

    // By Id, in the lower grid's own box.
    auto* lower = Find<QLineEdit>("edFind3");
    lower->setFocus();
    QTest::keyClicks(lower, "103");
    // The lower grid's box searches the Id column and lands on the row with Id 103, the third
    // fixture employee. The table record and the grid row must agree.
    QCOMPARE(FromQt(Grid("wwDBGrid3")->Model().index(form->Form().mtKXEmp.RecNo(), ColumnOf(*Grid("wwDBGrid3"), "Id"))
                        .data()
                        .toString()),
             std::string("103"));
    QCOMPARE(Grid("wwDBGrid3")->currentIndex().row(), form->Form().mtKXEmp.RecNo());
}

void GridTest::emptyGridsSayWhatToDoFirst() {
    // No company file and no caches: the employee grid asks for the company.
    dir->Write("KVRTime.cfg", "[SPECIAL]\r\nQBEdition=0\r\n");
    // The configuration written above has no QBCompany line, so start-up opens no company.
    // kxEmp.bin from the fixture still fills the lower grid, which therefore shows no hint.
    Start();
    QVERIFY(Grid("wwDBGrid2")->EmptyHint().contains("Open Quick Books file"));
    QVERIFY(Grid("wwDBGrid1")->EmptyHint().contains("Open Quick Books file"));
    QVERIFY(Grid("wwDBGrid4")->EmptyHint().contains("Open Payroll File"));
    QCOMPARE(Grid("wwDBGrid3")->EmptyHint(), QString());  // the Korvex list is there

    // With the company chosen, the grids say what comes next; once rows are
    // there, they say nothing.
    form->Modal().ChooseNextFile(company);
    Trigger("mnuOpen");
    QVERIFY(Grid("wwDBGrid2")->EmptyHint().contains("Load New Employees from QB"));
    Trigger("LoadEmployeeList1");
    QCOMPARE(Grid("wwDBGrid2")->EmptyHint(), QString());
    form->Modal().ChooseNextFile(WritePayroll({{101, "REG", 60}}));
    Trigger("OpenPayroll1");
    QCOMPARE(Grid("wwDBGrid4")->EmptyHint(), QString());
    // Consumes the entries the opens and loads recorded.
    TakeSeen();
}

void GridTest::titleClickSortsTheEmployeeGridsOnly() {
    Start();
    TDBGrid& grid = *Grid("wwDBGrid2");
    // Only the two employee grids have clickable titles.
    QVERIFY(grid.horizontalHeader()->sectionsClickable());
    QVERIFY(Grid("wwDBGrid3")->horizontalHeader()->sectionsClickable());
    QVERIFY(!Grid("wwDBGrid1")->horizontalHeader()->sectionsClickable());
    QVERIFY(!Grid("wwDBGrid4")->horizontalHeader()->sectionsClickable());

    for (const std::string field : {"LastName", "FirstName"}) {
        QHeaderView* header = grid.horizontalHeader();
        const int column = ColumnOf(grid, field);
        // Clicks 4 pixels inside the section's left edge, halfway down the header, to hit that
        // column's title.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 4, header->height() / 2));
        const Strings texts = ColumnTexts(grid, field);
        QVERIFY(texts.size() > 2);
        // Checks the order with CollateText, called with false, so equal texts in either order
        // pass.
        QVERIFY2(std::is_sorted(texts.begin(), texts.end(),
                                [](const std::string& a, const std::string& b) { return CollateText(a, b, false) < 0; }),
                 field.c_str());
        // The table's index name stays empty, so the sort belongs to the grid and does not change
        // the table's index.
        QCOMPARE(form->Form().mtQBEmp.IndexName(), std::string());
    }
}

void GridTest::typedTimeIsStoredAsMinutes() {
    WritePayroll({{101, "REG", 480}, {102, "REG", 60}});
    Start();
    TDBGrid& grid = *Grid("wwDBGrid4");
    int posts = 0;
    // Counts posts, to prove the typed text commits exactly once.
    form->Form().mtPay.AfterPost.Add([&](TMemTable&) { ++posts; });
    TypeIntoCell(grid, 1, ColumnOf(grid, "Time"), "7:30");
    QCOMPARE(posts, 1);
    TMemTable& pay = form->Form().mtPay;
    QCOMPARE(pay.RecNo(), 1);
    // 7:30 is 7*60 + 30 = 450 minutes. Times are shown padded to six characters, so the first
    // row's 480 reads "  8:00".
    QCOMPARE(pay.FieldByName("Time").AsInteger(), 450);
    QCOMPARE(ColumnTexts(grid, "Time"), (Strings{"  8:00", "  7:30"}));
    QCOMPARE(TakeSeen(), Strings{});
}

void GridTest::badTimeTextLeavesTheValueAndShowsTheError() {
    WritePayroll({{101, "REG", 480}});
    Start();
    std::string conversionError;
    try {
        // Takes the converter's own exception text for this input, so the exact message can be
        // compared without writing it out.
        TU_Time().SetTextTime("7:3x");
    } catch (const std::exception& e) {
        conversionError = e.what();
    }
    QVERIFY(!conversionError.empty());
    // Scripts the error box that the bad text raises.
    form->Modal().AnswerNextBox();
    TDBGrid& grid = *Grid("wwDBGrid4");
    TypeIntoCell(grid, 0, ColumnOf(grid, "Time"), "7:3x");
    QCOMPARE(TakeSeen(), Strings{"[exception] " + conversionError});
    QCOMPARE(form->Form().mtPay.FieldByName("Time").AsInteger(), 480);
    // The failed edit is cancelled: the table is back in Browse and keeps 480.
    QCOMPARE(form->Form().mtPay.State(), TDataSetState::Browse);
    QCOMPARE(ColumnTexts(grid, "Time"), Strings{"  8:00"});
}

void GridTest::currentRowFollowsTheTableBothWays() {
    Start();
    TDBGrid& grid = *Grid("wwDBGrid2");
    TMemTable& employees = form->Form().mtQBEmp;
    employees.Last();
    // Moving the table to its last record moves the grid's current row there too.
    QCOMPARE(grid.currentIndex().row(), employees.RecordCount() - 1);

    // The operator picks a linked row: the table moves, and "Unlink" follows it.
    employees.First();
    employees.Edit();
    // Giving the first employee ID 101 links it. ToolButton4 is disabled on the unlinked last row
    // and must turn on once the grid makes the linked row current and selected.
    employees.FieldByName("ID").SetAsInteger(101);
    employees.Post();
    const int linkedRow = employees.RecNo();
    employees.Last();
    QVERIFY(!form->Enabled(TControl::ToolButton4));
    grid.setCurrentIndex(grid.Model().index(linkedRow, 0));
    QCOMPARE(employees.RecNo(), linkedRow);
    QVERIFY(form->Enabled(TControl::ToolButton4));
    QVERIFY(grid.selectionModel()->isRowSelected(linkedRow, QModelIndex()));

    // The navigator moves the table, and the grid with it.
    Find<QWidget>("wwDBNavigator2")->findChild<QToolButton*>("nbFirst")->click();
    QCOMPARE(employees.RecNo(), 0);
    QCOMPARE(grid.currentIndex().row(), 0);
    Find<QWidget>("wwDBNavigator2")->findChild<QToolButton*>("nbNext")->click();
    QCOMPARE(grid.currentIndex().row(), 1);
}

void GridTest::modelsStayConsistentWhileRowsChange() {
    WritePayroll({{101, "REG", 480}});
    Start();
    // Loaded: the wage types arrive from QuickBooks.
    Trigger("LoadWageTypes1");
    TDBGrid& wages = *Grid("wwDBGrid1");
    const int wageTypes = wages.Model().rowCount();
    // The spies start after loading, so only later signals are counted.
    QSignalSpy inserted(&wages.Model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&wages.Model(), &QAbstractItemModel::dataChanged);

    // Added: a row appended to the table appears as one inserted row.
    TMemTable& pay = form->Form().mtPay;
    QSignalSpy payInserted(&Grid("wwDBGrid4")->Model(), &QAbstractItemModel::rowsInserted);
    pay.Append();
    pay.FieldByName("Id").SetAsInteger(102);
    pay.FieldByName("Earn").SetAsString("OT");
    pay.FieldByName("Time").SetAsInteger(30);
    pay.Post();
    // Append followed by Post must show as exactly one inserted row.
    QCOMPARE(payInserted.count(), 1);
    QCOMPARE(Grid("wwDBGrid4")->Model().rowCount(), 2);

    // Edited: typed into the grid, told back by the table, no row added.
    QVERIFY(wages.Model().setData(wages.Model().index(0, ColumnOf(wages, "EID")), "REG"));
    // An edit through the model must come back as dataChanged, with no rowsInserted and an
    // unchanged row count.
    QVERIFY(changed.count() >= 1);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(wages.Model().rowCount(), wageTypes);
    QCOMPARE(ColumnTexts(wages, "EID").front(), std::string("REG"));

    // Filtered: ticking the box shows only the unlinked employees.
    ShowTab(TTab::Employees);
    Trigger("ToolButton2");
    const TDBGrid& employees = *Grid("wwDBGrid2");
    const int all = employees.Model().rowCount();
    Find<QCheckBox>("cbRef")->click();
    // Auto Link joined three employees, so ticking cbRef leaves all - 3 rows, each unlinked and
    // yellow, and lbCount1 shows the new count.
    QCOMPARE(employees.Model().rowCount(), all - 3);
    QCOMPARE(Find<QLabel>("lbCount1")->text(), QString("%1 Employees").arg(all - 3));
    for (int row = 0; row < employees.Model().rowCount(); ++row) QVERIFY(Yellow(employees, row));

    // Sorted while filtered, then unfiltered again.
    QHeaderView* header = Grid("wwDBGrid2")->horizontalHeader();
    // Sorting while filtered and then unticking must bring back every row. The model testers check
    // each change along the way.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(ColumnOf(employees, "FirstName")) + 4, header->height() / 2));
    Find<QCheckBox>("cbRef")->click();
    QCOMPARE(employees.Model().rowCount(), all);

    // Reloaded: another time-system list replaces the lower grid's rows.
    form->Modal().ChooseNextFile(dir->File("kxEmp.bin"));
    // Reopening the fixture's kxEmp.bin replaces the lower grid's three rows rather than adding to
    // them. The open records exactly one modal entry.
    Trigger("OpenEmployeefile1");
    QCOMPARE(Grid("wwDBGrid3")->Model().rowCount(), 3);
    QCOMPARE(TakeSeen().size(), std::size_t{1});
}

}  // namespace kvr::gui::test

// Makes main, which builds the Qt application and runs GridTest's private slots in declaration
// order. The .moc include is needed because a Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(kvr::gui::test::GridTest)
#include "grid_test.moc"
