// What the program's commands need of the screen, for the units below the
// main window that carry them out: the three status texts, letting the
// window process pending events inside long loops, and the operator's
// message boxes. The main window implements the status side and hands its
// view's boxes on; tests and unattended runs answer the boxes from a script.
#pragma once

#include <string>
#include <string_view>

namespace kvr {

// What a long run that the operator stopped says where its end is reported.
inline constexpr std::string_view kCancelledByOperator = "Cancelled by the operator";

class IStatusReport {
public:
    virtual ~IStatusReport() = default;
    // Panel 0 "Operation:" followed by text; panels 1 and 2 cleared.
    virtual void ShowOperation(const std::string& text) = 0;
    virtual void ShowProgress(const std::string& text) = 0;  // panel 1
    virtual void ShowDetail(const std::string& text) = 0;    // panel 2
    // Lets the window repaint and take events between rows of a long run.
    virtual void ProcessMessages() = 0;
    // Row row of rows in a long run (posting, Auto Link, loading, the
    // imports); rows 0 ends the run's progress display.
    virtual void ShowRowProgress(int row, int rows) = 0;
    // True once the operator has asked the long run to stop. A run that can
    // stop asks between its rows, and a stopped run ends as a finished one
    // does: what was done stays done and is reported.
    virtual bool CancelRequested() { return false; }
};

enum class TMessageKind {
    Error,         // error icon, OK
    Information,   // information icon, OK
    Plain,         // no icon, OK
    Confirmation,  // question, Yes and No
};

class IMessageBoxes {
public:
    virtual ~IMessageBoxes() = default;
    // Shows a modal box; true iff the operator answered Yes (always false
    // for the boxes that have only OK).
    virtual bool MessageBox(const std::string& text, TMessageKind kind) = 0;
    // The application's default display of an error no command caught.
    virtual void ShowException(const std::string& text) = 0;

    void ShowError(const std::string& text) { MessageBox(text, TMessageKind::Error); }
    void ShowInformation(const std::string& text) { MessageBox(text, TMessageKind::Information); }
    void ShowMessage(const std::string& text) { MessageBox(text, TMessageKind::Plain); }
    bool Confirm(const std::string& text) { return MessageBox(text, TMessageKind::Confirmation); }
};

}  // namespace kvr
