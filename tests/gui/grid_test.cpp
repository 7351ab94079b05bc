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

#include "gui_fixture.h"
#include "support/collation.h"
#include "support/util_time.h"

namespace kvr::gui::test {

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

private:
    bool Yellow(const TDBGrid& grid, int row, int column = 0) const {
        return grid.Model().index(row, column).data(Qt::BackgroundRole) == QVariant(QColor(255, 255, 0));
    }
    // Types text into the cell's editor and presses Enter, as the operator does.
    void TypeIntoCell(TDBGrid& grid, int row, int column, const QString& text) {
        const QModelIndex cell = grid.Model().index(row, column);
        grid.setCurrentIndex(cell);
        grid.edit(cell);
        auto* editor = qobject_cast<QLineEdit*>(grid.indexWidget(cell) ? grid.indexWidget(cell)
                                                                        : grid.findChild<QLineEdit*>());
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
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
        const bool isLinked = grid.Model().index(row, idColumn).data().toInt() > 0;
        linked += isLinked;
        for (int column = 0; column < grid.Model().columnCount(); ++column) {
            QVERIFY2(Yellow(grid, row, column) == !isLinked, qPrintable(QString("row %1 column %2").arg(row).arg(column)));
        }
    }
    QCOMPARE(linked, 3);
    const TDBGrid& lower = *Grid("wwDBGrid3");
    for (int row = 0; row < lower.Model().rowCount(); ++row) QVERIFY(!Yellow(lower, row));
}

void GridTest::invalidPayrollCellsAreYellow() {
    WritePayroll({{101, "REG", 480}, {900, "REG", 30}, {102, "BONUS", 60}});
    Start();
    Trigger("LoadWageTypes1");
    TDBGrid& wages = *Grid("wwDBGrid1");
    QVERIFY(wages.Model().setData(wages.Model().index(0, ColumnOf(wages, "EID")), "REG"));
    ShowTab(TTab::Employees);
    Trigger("ToolButton2");  // Auto Link: 101 to 103

    form->Modal().InspectNextReport();
    ShowTab(TTab::Payroll);
    Trigger("btnValidate");
    const TDBGrid& grid = *Grid("wwDBGrid4");
    const int id = ColumnOf(grid, "Id"), earn = ColumnOf(grid, "Earn"), time = ColumnOf(grid, "Time");
    QCOMPARE(grid.Model().rowCount(), 3);
    for (int row = 0; row < grid.Model().rowCount(); ++row) {
        QCOMPARE(Yellow(grid, row, id), grid.Model().index(row, id).data().toInt() == 900);
        QCOMPARE(Yellow(grid, row, earn), grid.Model().index(row, earn).data().toString() == "BONUS");
        QVERIFY(!Yellow(grid, row, time));
    }
}

void GridTest::titleClickSortsTheEmployeeGridsOnly() {
    Start();
    TDBGrid& grid = *Grid("wwDBGrid2");
    QVERIFY(grid.horizontalHeader()->sectionsClickable());
    QVERIFY(Grid("wwDBGrid3")->horizontalHeader()->sectionsClickable());
    QVERIFY(!Grid("wwDBGrid1")->horizontalHeader()->sectionsClickable());
    QVERIFY(!Grid("wwDBGrid4")->horizontalHeader()->sectionsClickable());

    for (const std::string field : {"LastName", "FirstName"}) {
        QHeaderView* header = grid.horizontalHeader();
        const int column = ColumnOf(grid, field);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 4, header->height() / 2));
        const Strings texts = ColumnTexts(grid, field);
        QVERIFY(texts.size() > 2);
        QVERIFY2(std::is_sorted(texts.begin(), texts.end(),
                                [](const std::string& a, const std::string& b) { return CollateText(a, b, false) < 0; }),
                 field.c_str());
        QCOMPARE(form->Form().mtQBEmp.IndexName(), std::string());
    }
}

void GridTest::typedTimeIsStoredAsMinutes() {
    WritePayroll({{101, "REG", 480}, {102, "REG", 60}});
    Start();
    TDBGrid& grid = *Grid("wwDBGrid4");
    int posts = 0;
    form->Form().mtPay.AfterPost.Add([&](TMemTable&) { ++posts; });
    TypeIntoCell(grid, 1, ColumnOf(grid, "Time"), "7:30");
    QCOMPARE(posts, 1);
    TMemTable& pay = form->Form().mtPay;
    QCOMPARE(pay.RecNo(), 1);
    QCOMPARE(pay.FieldByName("Time").AsInteger(), 450);
    QCOMPARE(ColumnTexts(grid, "Time"), (Strings{"  8:00", "  7:30"}));
    QCOMPARE(TakeSeen(), Strings{});
}

void GridTest::badTimeTextLeavesTheValueAndShowsTheError() {
    WritePayroll({{101, "REG", 480}});
    Start();
    std::string conversionError;
    try {
        TU_Time().SetTextTime("7:3x");
    } catch (const std::exception& e) {
        conversionError = e.what();
    }
    QVERIFY(!conversionError.empty());
    form->Modal().AnswerNextBox();
    TDBGrid& grid = *Grid("wwDBGrid4");
    TypeIntoCell(grid, 0, ColumnOf(grid, "Time"), "7:3x");
    QCOMPARE(TakeSeen(), Strings{"[exception] " + conversionError});
    QCOMPARE(form->Form().mtPay.FieldByName("Time").AsInteger(), 480);
    QCOMPARE(form->Form().mtPay.State(), TDataSetState::Browse);
    QCOMPARE(ColumnTexts(grid, "Time"), Strings{"  8:00"});
}

void GridTest::currentRowFollowsTheTableBothWays() {
    Start();
    TDBGrid& grid = *Grid("wwDBGrid2");
    TMemTable& employees = form->Form().mtQBEmp;
    employees.Last();
    QCOMPARE(grid.currentIndex().row(), employees.RecordCount() - 1);

    // The operator picks a linked row: the table moves, and "Unlink" follows it.
    employees.First();
    employees.Edit();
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
    QCOMPARE(payInserted.count(), 1);
    QCOMPARE(Grid("wwDBGrid4")->Model().rowCount(), 2);

    // Edited: typed into the grid, told back by the table, no row added.
    QVERIFY(wages.Model().setData(wages.Model().index(0, ColumnOf(wages, "EID")), "REG"));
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
    QCOMPARE(employees.Model().rowCount(), all - 3);
    QCOMPARE(Find<QLabel>("lbCount1")->text(), QString("%1 Employees").arg(all - 3));
    for (int row = 0; row < employees.Model().rowCount(); ++row) QVERIFY(Yellow(employees, row));

    // Sorted while filtered, then unfiltered again.
    QHeaderView* header = Grid("wwDBGrid2")->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(ColumnOf(employees, "FirstName")) + 4, header->height() / 2));
    Find<QCheckBox>("cbRef")->click();
    QCOMPARE(employees.Model().rowCount(), all);

    // Reloaded: another time-system list replaces the lower grid's rows.
    form->Modal().ChooseNextFile(dir->File("kxEmp.bin"));
    Trigger("OpenEmployeefile1");
    QCOMPARE(Grid("wwDBGrid3")->Model().rowCount(), 3);
    QCOMPARE(TakeSeen().size(), std::size_t{1});
}

}  // namespace kvr::gui::test

QTEST_MAIN(kvr::gui::test::GridTest)
#include "grid_test.moc"
