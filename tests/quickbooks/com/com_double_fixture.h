// The QBFC13 test double as the COM tests use it: the script it answers
// from, the journal of what it received, and the count of its live objects,
// read from the double's own module, which the fixture holds loaded so that
// the count outlives every client.
#pragma once

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "double_protocol.h"
#include "quickbooks/qb_error.h"
#include "test_support/temp_dir.h"

namespace kvr::test {

using Lines = std::vector<std::vector<std::string>>;

// The folder of the running test program, where the build puts the double
// and kvrtool beside it.
inline std::filesystem::path ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    DWORD got;
    while ((got = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) >= path.size())
        path.resize(path.size() * 2);
    path.resize(got);
    return std::filesystem::path(path).parent_path();
}

class ComDoubleTest : public testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryW((ProgramFolder() / comdouble::kDllName).wstring().c_str());
        ASSERT_NE(module_, nullptr) << "the double is missing beside the test program";
        liveObjects_ = reinterpret_cast<comdouble::LiveObjectsFunction>(
            reinterpret_cast<void*>(GetProcAddress(module_, comdouble::kLiveObjectsExport)));
        ASSERT_NE(liveObjects_, nullptr);
        script_ = dir_.Path() / "script.txt";
        journal_ = dir_.Path() / "journal.txt";
        Script({});
        SetEnvironmentVariableW(comdouble::kScriptVariable, script_.wstring().c_str());
        SetEnvironmentVariableW(comdouble::kJournalVariable, journal_.wstring().c_str());
    }

    void TearDown() override {
        SetEnvironmentVariableW(comdouble::kScriptVariable, nullptr);
        SetEnvironmentVariableW(comdouble::kJournalVariable, nullptr);
        if (module_) FreeLibrary(module_);
    }

    // What the next session manager created answers (script lines), after
    // the lines every script of the test starts with.
    void Script(const Lines& lines) {
        std::string text;
        for (const auto& fields : always_) text += comdouble::JoinFields(fields) + "\n";
        for (const auto& fields : lines) text += comdouble::JoinFields(fields) + "\n";
        dir_.Write("script.txt", text);
    }

    // Every call the double received so far, one line each.
    Lines Journal() const { return JournalLines(false); }
    // The objects the double created: ProgID and the creating process's bitness.
    Lines Created() const { return JournalLines(true); }

    long LiveObjects() const { return liveObjects_(); }

    // Runs one of the double's registration exports (DllRegisterServer,
    // DllUnregisterServer) in this process, for programs of its bitness.
    HRESULT RunRegistration(const char* exportName) const {
        using Registration = HRESULT(__stdcall*)();
        const auto run = reinterpret_cast<Registration>(reinterpret_cast<void*>(GetProcAddress(module_, exportName)));
        return run ? run() : E_NOTIMPL;
    }

    TempDir dir_;
    Lines always_;

private:
    Lines JournalLines(bool created) const {
        Lines lines;
        const std::string text = TempDir::Read(journal_.string());
        for (std::string_view line : comdouble::SplitLines(text)) {
            std::vector<std::string> fields = comdouble::SplitFields(line);
            if ((fields.front() == comdouble::kCreatedLine) == created) lines.push_back(std::move(fields));
        }
        return lines;
    }

    HMODULE module_ = nullptr;
    comdouble::LiveObjectsFunction liveObjects_ = nullptr;
    std::filesystem::path script_;
    std::filesystem::path journal_;
};

inline std::string HexCode(QBResult code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return text;
}

// Runs call and expects it to fail with EQBSessionError of code and text.
template <typename Call>
void ExpectSessionError(Call&& call, QBResult code, const std::string& text) {
    try {
        call();
        ADD_FAILURE() << "no error";
    } catch (const EQBSessionError& e) {
        EXPECT_EQ(HexCode(e.HResult()), HexCode(code));
        EXPECT_EQ(std::string(e.what()), text);
    }
}

}  // namespace kvr::test
