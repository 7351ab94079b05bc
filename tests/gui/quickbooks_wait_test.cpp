// The window while QuickBooks takes its time to answer: the event loop goes
// on turning, and the operator can stop an import that is waiting.
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "quickbooks/sim/sim_session_manager.h"
#include "gui_fixture.h"

namespace kvr::gui::test {

// The simulator, answering every request only after a while, as QuickBooks
// does with a large company file. Tells whether a request is being answered.
class SlowSimulator final : public IQBSessionManager {
public:
    explicit SlowSimulator(std::atomic<bool>& answering) : answering_(answering) {}
    void OpenConnection(const std::string& appID, const std::string& appName) override {
        simulator_.OpenConnection(appID, appName);
    }
    void BeginSession(const std::string& qbFile, int openMode) override { simulator_.BeginSession(qbFile, openMode); }
    std::string GetCurrentCompanyFileName() override { return simulator_.GetCurrentCompanyFileName(); }
    std::unique_ptr<IQBResponseSet> DoRequestsFromXMLString(const std::string& request) override {
        answering_ = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        auto answer = simulator_.DoRequestsFromXMLString(request);
        answering_ = false;
        return answer;
    }
    void EndSession() override { simulator_.EndSession(); }
    void CloseConnection() override { simulator_.CloseConnection(); }

private:
    qbsim::SimSessionManager simulator_;
    std::atomic<bool>& answering_;
};

class QuickBooksWaitTest : public GuiFixture {
    Q_OBJECT

    void StartSlow() {
        form = std::make_unique<TMainForm>(dir->Path().string(),
                                           [this] { return std::make_unique<SlowSimulator>(answering); });
        form->Modal().Script([this](const std::string& what) { unscripted.push_back(what); });
        form->Start();
    }
    int EmployeeRows() const { return form->Form().mtQBEmp.RecordCount(); }

    std::atomic<bool> answering{false};

private slots:
    void theWindowTurnsWhileQuickBooksAnswers();
    void cancelStopsAnImportWaitingForQuickBooks();
};

void QuickBooksWaitTest::theWindowTurnsWhileQuickBooksAnswers() {
    // A zero timer fires at every turn of the event loop.
    int turnsWhileAnswering = 0;
    QTimer turns;
    connect(&turns, &QTimer::timeout, this, [&] { turnsWhileAnswering += answering ? 1 : 0; });
    turns.start(0);
    StartSlow();  // imports the employees: there is no cache yet
    QVERIFY(EmployeeRows() > 0);
    QVERIFY2(turnsWhileAnswering > 0, "start-up's import froze the window");

    turnsWhileAnswering = 0;
    Trigger("LoadWageTypes1");
    QCOMPARE(form->PanelText(1), std::string("Complete"));
    QVERIFY(form->Form().mtQBPay.RecordCount() > 0);
    QVERIFY2(turnsWhileAnswering > 0, "the wage type import froze the window");
}

void QuickBooksWaitTest::cancelStopsAnImportWaitingForQuickBooks() {
    StartSlow();
    const int employees = EmployeeRows();
    form->Form().mtQBEmp.EmptyTable();
    auto* cancel = Find<QPushButton>("btnCancel");
    QTimer clicker;
    connect(&clicker, &QTimer::timeout, this, [&] {
        if (answering && cancel->isVisible() && cancel->isEnabled()) cancel->click();
    });
    clicker.start(0);
    Trigger("LoadEmployeeList1");
    clicker.stop();
    QCOMPARE(form->PanelText(1), std::string("Cancelled by the operator"));
    QCOMPARE(EmployeeRows(), 0);
    QVERIFY(!cancel->isVisible());
    // Run again to its end, it brings every employee.
    Trigger("LoadEmployeeList1");
    QCOMPARE(form->PanelText(1), std::string("Complete"));
    QCOMPARE(EmployeeRows(), employees);
}

}  // namespace kvr::gui::test

QTEST_MAIN(kvr::gui::test::QuickBooksWaitTest)
#include "quickbooks_wait_test.moc"
