// A screen for benchmarks that time a command without its display: it shows
// nothing and answers every message box with No.
#pragma once

#include <string>

#include "support/operator_interface.h"

namespace kvr::bench {

class QuietScreen final : public IStatusReport, public IMessageBoxes {
public:
    void ShowOperation(const std::string&) override {}
    void ShowProgress(const std::string&) override {}
    void ShowDetail(const std::string&) override {}
    void ProcessMessages() override {}
    void ShowRowProgress(int, int) override {}
    bool MessageBox(const std::string&, TMessageKind) override { return false; }
    void ShowException(const std::string&) override {}
};

}  // namespace kvr::bench
