// Runs a program with its standard input from bytes and its output captured
// byte for byte, through files, so that nothing between the two processes
// translates line ends; for the tests of kvrtool on Windows.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support/temp_dir.h"

namespace kvr::test {

struct ProgramResult {
    DWORD exitCode = 0;
    std::string out;
    std::string err;
};

// One argument as the C runtime splits a command line: quoted when it holds
// blanks or quotes, backslashes doubled where they precede a quote.
inline std::wstring QuoteArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

inline HANDLE InheritableFile(const std::filesystem::path& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(path.wstring().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Starts program with arguments, its standard input from the file "stdin"
// in folder and its output and errors into "stdout" and "stderr" there; the
// process inherits this one's environment. False when it cannot start.
inline bool StartProgram(const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
                         const std::filesystem::path& folder, PROCESS_INFORMATION& process) {
    const HANDLE in = InheritableFile(folder / "stdin", GENERIC_READ, OPEN_EXISTING);
    const HANDLE out = InheritableFile(folder / "stdout", GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE err = InheritableFile(folder / "stderr", GENERIC_WRITE, CREATE_ALWAYS);
    std::wstring commandLine = QuoteArgument(program.wstring());
    for (const std::wstring& argument : arguments) commandLine += L" " + QuoteArgument(argument);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    const BOOL started =
        CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    return started != FALSE;
}

// Runs program with arguments to its end.
inline ProgramResult RunProgram(const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
                                const std::string& input) {
    TempDir dir;
    dir.Write("stdin", input);
    PROCESS_INFORMATION process{};
    ProgramResult result;
    if (!StartProgram(program, arguments, dir.Path(), process)) {
        result.exitCode = static_cast<DWORD>(-1);
        result.err = "cannot start " + program.string();
        return result;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    result.out = TempDir::Read((dir.Path() / "stdout").string());
    result.err = TempDir::Read((dir.Path() / "stderr").string());
    return result;
}

}  // namespace kvr::test
