// Shared pieces of the payroll tests: over the exchange fixture's demo
// company and simulator, the four tables a payroll pass works on, filled
// with a small linked set, and the check and posting contexts over them.
//
// QuickBooks employees (demo company), with their links:
//   101 Robert Williams, 102 Michael Davis, 103 Thomas Martin (inactive in
//   QuickBooks, so it refuses his time), Linda Brown not linked.
// Wage items: "Regular Pay" REG, "Overtime Rate" OT, "Sick Hourly" SICK.
// Time-system employees: 101 to 104, 104 being Linda Brown; in TMarlo mode
// each carries the ListID of his QuickBooks employee, 104 none.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "payroll/validation.h"
#include "quickbooks/exchange/exchange_fixture.h"
#include "support/data_list.h"
#include "support/datetime.h"
#include "tables/schemas.h"

namespace kvr::test {

struct PayRow {
    std::int32_t id;
    std::string earn;
    TDateTime date;
    std::int32_t minutes;
};

class PayrollFixture : public ExchangeFixture {
protected:
    static DateTimeParts FixedClock() { return DateTimeParts{2026, 12, 12, 9, 30, 5, 0}; }

    PayrollFixture() {
        CreateQBEmployeeTable(mtQBEmp_);
        AddQBEmployee("Williams", "Robert", "Robert Williams", 101);
        AddQBEmployee("Davis", "Michael", "Michael Davis", 102);
        AddQBEmployee("Martin", "Thomas", "Thomas Martin", 103);
        AddQBEmployee("Brown", "Linda", "Linda M Brown", 0);
        CreateQBWageTable(mtQBPay_);
        AddWageItem("Regular Pay", "REG");
        AddWageItem("Overtime Rate", "OT");
        AddWageItem("Sick Hourly", "SICK");
        DefineTimeSystemEmployees(true);
        CreatePayrollTable(mtPay_, 0);
        mtPay_.DefaultFormat = TableFormat::Binary;
    }

    // The time-system list with "EmpIDX" and, when asked, "EmpIDX2".
    void DefineTimeSystemEmployees(bool withIdIndex) {
        mtKXEmp_.Close();
        mtKXEmp_.FieldDefs.Clear();
        mtKXEmp_.FieldDefs.Add("Id", FieldType::Integer);
        mtKXEmp_.FieldDefs.Add("Last Name", FieldType::String, 20);
        mtKXEmp_.FieldDefs.Add("First Name", FieldType::String, 15);
        mtKXEmp_.FieldDefs.Add("Hire Date", FieldType::DateTime);
        mtKXEmp_.FieldDefs.Add("ListId", FieldType::String, 40);
        mtKXEmp_.IndexDefs.Clear();
        mtKXEmp_.IndexDefs.Add("EmpIDX", "Last Name;First Name;Hire Date");
        if (withIdIndex) mtKXEmp_.IndexDefs.Add("EmpIDX2", "Id");
        mtKXEmp_.CreateTable();
        mtKXEmp_.Open();
        mtKXEmp_.SetIndexName("EmpIDX");
        AddTimeSystemEmployee(101, "Williams", "Robert", "Robert Williams");
        AddTimeSystemEmployee(102, "Davis", "Michael", "Michael Davis");
        AddTimeSystemEmployee(103, "Martin", "Thomas", "Thomas Martin");
        AddTimeSystemEmployee(104, "Brown", "Linda", "");
    }

    void AddQBEmployee(const std::string& last, const std::string& first, const std::string& qbName,
                       std::int32_t link) {
        mtQBEmp_.Append();
        mtQBEmp_.FieldByName("LastName").SetAsString(last);
        mtQBEmp_.FieldByName("FirstName").SetAsString(first);
        mtQBEmp_.FieldByName("ListID").SetAsString(EmployeeListID(company_, qbName));
        mtQBEmp_.FieldByName("ID").SetAsInteger(link);
        mtQBEmp_.Post();
    }

    void AddWageItem(const std::string& qbName, const std::string& earn) {
        mtQBPay_.Append();
        mtQBPay_.FieldByName("ListId").SetAsString(WageItemListID(company_, qbName));
        mtQBPay_.FieldByName("Name").SetAsString(qbName);
        mtQBPay_.FieldByName("EID").SetAsString(earn);
        mtQBPay_.Post();
    }

    // qbName names the QuickBooks employee whose ListID the row carries
    // (TMarlo links); empty for none.
    void AddTimeSystemEmployee(std::int32_t id, const std::string& last, const std::string& first,
                               const std::string& qbName) {
        mtKXEmp_.Append();
        mtKXEmp_.FieldByName("Id").SetAsInteger(id);
        mtKXEmp_.FieldByName("Last Name").SetAsString(last);
        mtKXEmp_.FieldByName("First Name").SetAsString(first);
        mtKXEmp_.FieldByName("Hire Date").SetAsDateTime(EncodeDate(2015, 1, 5));
        mtKXEmp_.FieldByName("ListId").SetAsString(qbName.empty() ? std::string() : EmployeeListID(company_, qbName));
        mtKXEmp_.Post();
    }

    void AddPayRows(const std::vector<PayRow>& rows) {
        for (const PayRow& row : rows) {
            mtPay_.Append();
            mtPay_.FieldByName("Id").SetAsInteger(row.id);
            mtPay_.FieldByName("Earn").SetAsString(row.earn);
            mtPay_.FieldByName("Date").SetAsDateTime(row.date);
            mtPay_.FieldByName("Time").SetAsInteger(row.minutes);
            mtPay_.Post();
        }
        mtPay_.First();
    }

    // Three rows that all post.
    void AddCleanPayroll() {
        AddPayRows({{101, "REG", EncodeDate(2018, 3, 5), 510},
                    {102, "OT", EncodeDate(2018, 3, 6), 480},
                    {101, "SICK", EncodeDate(2018, 3, 7), 45}});
    }

    // What an operator may leave the grids showing: only the QuickBooks
    // employees still to be joined, each list sorted by a title click, and
    // current rows other than the first.
    void ShowGridsAsAnOperatorMight() {
        mtQBEmp_.OnFilterRecord = [](TMemTable& table, bool& accept) {
            accept = table.FieldByName("ID").AsInteger() == 0;
        };
        mtQBEmp_.SetFiltered(true);
        mtQBEmp_.SortOn("LastName");
        mtQBPay_.SortOn("Name");
        mtQBPay_.Last();
        mtKXEmp_.SortOn("First Name");
        mtKXEmp_.Last();
        mtPay_.Last();
    }

    // Per table: filtered, active index (empty under a title sort), current
    // position and the first field's text there.
    std::vector<std::string> GridStates() {
        std::vector<std::string> states;
        for (TMemTable* table : {&mtQBEmp_, &mtQBPay_, &mtKXEmp_, &mtPay_}) {
            states.push_back(table->Name() + (table->Filtered() ? " filtered" : "") + " [" + table->IndexName() +
                             "] " + std::to_string(table->RecNo()) + " " + table->Fields(0).AsString());
        }
        return states;
    }

    // Every report shown, in order.
    void ShowReport(const std::vector<std::string>& lines) {
        screen_.Note("report");
        reports_.push_back(lines);
    }

    PayrollTables Tables() { return PayrollTables{mtPay_, mtQBEmp_, mtQBPay_, mtKXEmp_, tMarlo_}; }

    PayrollCheck Check() {
        return PayrollCheck{Tables(), invEmps_, invCodes_, screen_,
                            [this](const std::vector<std::string>& lines) { ShowReport(lines); }};
    }

    TMemTable mtPay_{"mtPay"};
    TMemTable mtQBEmp_{"mtQBEmp"};
    TMemTable mtQBPay_{"mtQBPay"};
    TMemTable mtKXEmp_{"mtKXEmp"};
    bool tMarlo_ = false;
    TDataList invEmps_, invCodes_;
    std::vector<std::vector<std::string>> reports_;
};

}  // namespace kvr::test
