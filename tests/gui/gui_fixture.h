// The shared fixture of the window's tests: a real program folder in a
// temporary directory with the simulator's demo company as its QuickBooks
// company and a time-system list of three of its employees, the real window
// over it with every modal dialog scripted, and model testers on each grid.
// A box, dialog or report that no test scripted fails the test.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAction>
#include <QTabWidget>
#include <QTest>

#include <cctype>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "gui/db_grid.h"
#include "gui/main_form.h"
#include "gui/qt_text.h"
#include "quickbooks/sim/company_file.h"
#include "quickbooks/sim/demo_company.h"
#include "support/datetime.h"
#include "tables/memtable.h"
#include "test_support/payroll_export.h"
#include "test_support/temp_dir.h"

namespace kvr::gui::test {

using Strings = std::vector<std::string>;

// A payroll row: employee Id, earn code, worked minutes.
using kvr::test::PayRow;

class GuiFixture : public QObject {
    Q_OBJECT

protected:
    // Makes the folder: the company, its configuration and the time-system
    // list. The window opens only with Start.
    void MakeFolder() {
        dir = std::make_unique<kvr::test::TempDir>();
        company = dir->File("demo.qbw");
        qbsim::CompanyFile::Create(company, "Demo Company", qbsim::Edition::US);
        std::vector<qbsim::Employee> linked;
        {
            qbsim::CompanyFile file(company);
            qbsim::AddDemoLists(file);
            for (const auto& employee : file.Employees()) {
                if (employee.isActive && !employee.hiredDate.empty() && PlainName(employee.lastName) &&
                    PlainName(employee.firstName) && linked.size() < 3) {
                    linked.push_back(employee);
                }
            }
        }
        QCOMPARE(linked.size(), std::size_t{3});
        TMemTable kx("kx");
        kx.DefaultFormat = TableFormat::Csv;
        kx.FieldDefs.Add("Id", FieldType::Integer);
        kx.FieldDefs.Add("Last Name", FieldType::String, 20);
        kx.FieldDefs.Add("First Name", FieldType::String, 15);
        kx.FieldDefs.Add("Hire Date", FieldType::DateTime);
        kx.IndexDefs.Add("EmpIDX", "Last Name;First Name;Hire Date");
        kx.IndexDefs.Add("EmpIDX2", "Id", ixUnique);
        kx.Open();
        int id = 101;
        for (const auto& employee : linked) {
            kx.Append();
            kx.FieldByName("Id").SetAsInteger(id++);
            kx.FieldByName("Last Name").SetAsString(employee.lastName);
            kx.FieldByName("First Name").SetAsString(employee.firstName);
            const std::string& hired = employee.hiredDate;
            kx.FieldByName("Hire Date")
                .SetAsDateTime(EncodeDate(std::stoi(hired.substr(0, 4)), std::stoi(hired.substr(5, 2)),
                                          std::stoi(hired.substr(8, 2))));
            kx.Post();
        }
        kx.SaveToFile(dir->File("kxEmp.bin"));
        dir->Write("KVRTime.cfg", "[SPECIAL]\r\nQBEdition=0\r\nQBCompany=" + company + "\r\n");
    }

    // A payroll export in the format the program reads once a time-system
    // list is loaded, dated 7 December 2026.
    std::string WritePayroll(const std::vector<PayRow>& rows, const std::string& name = "qbData.bin") {
        const std::string path = dir->File(name);
        kvr::test::WritePayrollExport(path, rows);
        return path;
    }

    // Opens the window on the folder, scripted, and runs start-up.
    void Start() {
        seenTaken = 0;
        form = std::make_unique<TMainForm>(dir->Path().string());
        form->Modal().Script([this](const std::string& what) { unscripted.push_back(what); });
        for (const char* name : {"wwDBGrid1", "wwDBGrid2", "wwDBGrid3", "wwDBGrid4"}) {
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                &Grid(name)->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest));
        }
        form->Start();
    }

    // Closes the window as the operator does and destroys it.
    void Stop() {
        if (!form) return;
        form->close();
        testers.clear();
        form.reset();
    }

    template <typename T>
    T* Find(const char* name) const {
        T* found = form->findChild<T*>(name);
        if (!found) qWarning("no %s named %s", T::staticMetaObject.className(), name);
        return found;
    }
    TDBGrid* Grid(const char* name) const { return Find<TDBGrid>(name); }

    // Clicks the menu item or button as the operator does: it must be
    // enabled; the events it leaves are handled.
    void Trigger(const char* name) {
        if (QAction* action = form->findChild<QAction*>(name)) {
            QVERIFY2(action->isEnabled(), name);
            action->trigger();
        } else {
            QAbstractButton* button = Find<QAbstractButton>(name);
            QVERIFY2(button, name);
            QVERIFY2(button->isEnabled(), name);
            button->click();
        }
        QCoreApplication::processEvents();
    }

    // Brings the tab forward as the operator does, which runs the window's
    // tab change even when it is in front already.
    void ShowTab(TTab tab) {
        auto* tabs = form->findChild<QTabWidget*>("PageControl1");
        const int index = static_cast<int>(tab);
        if (tabs->currentIndex() == index) tabs->setCurrentIndex(index == 0 ? 1 : 0);
        tabs->setCurrentIndex(index);
    }

    // Grid text of every cell of one column of a grid, row by row.
    static Strings ColumnTexts(const TDBGrid& grid, const std::string& fieldName) {
        Strings texts;
        const int column = ColumnOf(grid, fieldName);
        for (int row = 0; row < grid.Model().rowCount(); ++row) {
            texts.push_back(FromQt(grid.Model().index(row, column).data().toString()));
        }
        return texts;
    }
    static int ColumnOf(const TDBGrid& grid, const std::string& fieldName) {
        for (int column = 0; column < grid.Model().columnCount(); ++column) {
            const TField* field = grid.Model().ColumnField(column);
            if (field && field->FieldName() == fieldName) return column;
        }
        return -1;
    }
    static Strings Titles(const TDBGrid& grid) {
        Strings titles;
        for (int column = 0; column < grid.Model().columnCount(); ++column) {
            titles.push_back(grid.Model().headerData(column, Qt::Horizontal).toString().toStdString());
        }
        return titles;
    }
    // The entries the modal seam saw since the last call.
    Strings TakeSeen() {
        const Strings& all = form->Modal().Seen();
        Strings fresh(all.begin() + static_cast<std::ptrdiff_t>(seenTaken), all.end());
        seenTaken = all.size();
        return fresh;
    }

    static bool PlainName(const std::string& name) {
        if (name.empty() || name.size() > 15) return false;
        for (const char c : name) {
            if (!std::isalpha(static_cast<unsigned char>(c)) && c != ' ') return false;
        }
        return true;
    }

    std::unique_ptr<kvr::test::TempDir> dir;
    std::string company;
    std::unique_ptr<TMainForm> form;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    Strings unscripted;
    std::size_t seenTaken = 0;

protected slots:
    void init() {
        unscripted.clear();
        seenTaken = 0;
        MakeFolder();
    }
    void cleanup() {
        Stop();
        dir.reset();
        QVERIFY2(unscripted.empty(), ("met what no test scripted: " + Join(unscripted)).c_str());
    }

private:
    static std::string Join(const Strings& items) {
        std::string text;
        for (const std::string& item : items) text += (text.empty() ? "" : "; ") + item;
        return text;
    }
};

}  // namespace kvr::gui::test
