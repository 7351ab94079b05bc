// A program folder in a temporary directory, the main window over a strict
// scripted view, and the simulator's demo company: the pieces every test of
// the main window starts from.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/main_window.h"
#include "shell/scripted_view.h"
#include "support/datetime.h"
#include "test_support/temp_dir.h"

namespace kvr::test {

class ShellTest : public ::testing::Test {
protected:
    // A fixed clock, so log lines can be compared whole.
    static DateTimeParts FixedClock() { return DateTimeParts{2026, 12, 12, 9, 30, 5, 0}; }

    std::unique_ptr<TfrmQBExp> MakeWindow(TfrmQBExp::SessionManagerFactory factory = CoQBSessionManager) {
        return std::make_unique<TfrmQBExp>(view, dir.Path().string(), std::move(factory), FixedClock);
    }
    // Creates the window and runs start-up.
    TfrmQBExp& Start() {
        window = MakeWindow();
        window->FormCreate();
        return *window;
    }
    // Closes and destroys the window as the end of a run does.
    void Stop() {
        if (!window) return;
        window->FormClose();
        window.reset();
    }
    void TearDown() override {
        Stop();
        EXPECT_EQ(view.Unexpected(), std::vector<std::string>{}) << "the view met boxes or dialogs nobody scripted";
        EXPECT_EQ(view.Unmet(), std::vector<std::string>{}) << "scripted boxes or dialogs that never came";
    }

    std::string Path(const std::string& name) const { return dir.File(name); }
    void WriteConfig(const std::string& text) const { dir.Write("KVRTime.cfg", text); }

    TempDir dir;
    TScriptedView view;
    std::unique_ptr<TfrmQBExp> window;
};

}  // namespace kvr::test
