// A screen for tests of the commands: it records what they show and answers
// the message boxes a test scripts in advance.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/operator_interface.h"

namespace kvr::test {

// Records status texts and boxes, in order, in one log: "operation:<text>",
// "progress:<text>", "detail:<text>", "box:<text>", and whatever a test adds
// through Note. A box no test scripted, and any error display, fails the test.
class RecordingScreen final : public IStatusReport, public IMessageBoxes {
public:
    void ShowOperation(const std::string& text) override { Note("operation:" + text); }
    void ShowProgress(const std::string& text) override { Note("progress:" + text); }
    void ShowDetail(const std::string& text) override { Note("detail:" + text); }
    void ProcessMessages() override { ++pumps; }
    void ShowRowProgress(int row, int rows) override { lastRowProgress = {row, rows}; }

    // The next box must have this text and kind; it is answered Yes when yes is set.
    void ExpectBox(std::string text, TMessageKind kind, bool yes = false) {
        scripted_.push_back({std::move(text), kind, yes});
    }
    bool MessageBox(const std::string& text, TMessageKind kind) override {
        Note("box:" + text);
        if (scripted_.empty()) {
            ADD_FAILURE() << "unexpected message box: " << text;
            return false;
        }
        const Scripted next = scripted_.front();
        scripted_.pop_front();
        EXPECT_EQ(text, next.text);
        EXPECT_EQ(kind, next.kind) << text;
        return next.yes;
    }
    void ShowException(const std::string& text) override { ADD_FAILURE() << "unexpected error display: " << text; }

    void Note(std::string entry) { log.push_back(std::move(entry)); }
    // The progress texts alone, in order.
    std::vector<std::string> Progress() const {
        std::vector<std::string> texts;
        for (const std::string& entry : log)
            if (entry.rfind("progress:", 0) == 0) texts.push_back(entry.substr(9));
        return texts;
    }
    bool AllBoxesShown() const { return scripted_.empty(); }

    std::vector<std::string> log;
    int pumps = 0;
    std::pair<int, int> lastRowProgress{-1, -1};

private:
    struct Scripted {
        std::string text;
        TMessageKind kind;
        bool yes;
    };
    std::deque<Scripted> scripted_;
};

}  // namespace kvr::test
