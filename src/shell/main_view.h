// The screen as the main window sees it: everything TfrmQBExp shows or asks
// goes through this interface. The Qt window implements it; tests and
// unattended runs use TScriptedView, which answers from a script.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/controls.h"
#include "support/operator_interface.h"
#include "xml/xml_lines.h"

namespace kvr {

// The window's file dialogs keep their filter and initial folder between
// uses; commands set them, show the dialog and put back what they replaced.
struct TDialogState {
    std::string Filter;      // "Description|*.ext", empty for all files
    std::string InitialDir;  // empty until something sets it
};

// Which report the memo dialog shows, so that a window can name it.
enum class TReportKind { Validation, Posting, Undo, Check };

// What a posting pass did, handed with its report: rows QuickBooks accepted,
// rows it held already, rows not posted.
struct TPostingCounts {
    int posted = 0;
    int alreadyThere = 0;
    int notSent = 0;
};

class IMainView : public IMessageBoxes {
public:
    // Status bar: panel 0, 1 or 2.
    virtual void SetPanelText(int panel, const std::string& text) = 0;
    virtual std::string PanelText(int panel) const = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual std::string Caption() const = 0;

    virtual void SetActiveTab(TTab tab) = 0;
    virtual TTab ActiveTab() const = 0;
    virtual void SetTabVisible(TTab tab, bool visible) = 0;

    virtual void SetEnabled(TControl control, bool enabled) = 0;
    virtual bool Enabled(TControl control) const = 0;
    virtual void SetLabelText(TLabel label, const std::string& text) = 0;
    virtual std::string LabelText(TLabel label) const = 0;
    // The check box "Show Only Employees Needing to be Joined"; setting it
    // here does not run the window's handler (the window does that itself).
    virtual void SetShowUnlinkedOnly(bool checked) = 0;
    virtual bool ShowUnlinkedOnly() const = 0;

    virtual void SetBusyPointer(bool busy) = 0;
    virtual void ProcessMessages() = 0;
    // A long run is at row of rows; rows 0 ends it.
    virtual void ShowRowProgress(int row, int rows) = 0;
    // True once the operator has asked the long run to stop; asked between
    // its rows by a run that can stop. A view without a way to ask never does.
    virtual bool CancelRequested() { return false; }

    virtual TDialogState& OpenDialog() = 0;
    virtual TDialogState& SaveDialog() = 0;
    // The chosen full path, or nothing when the operator cancelled.
    virtual std::optional<std::string> ExecuteOpenDialog() = 0;
    virtual std::optional<std::string> ExecuteSaveDialog(const std::string& proposedName) = 0;

    // The modal memo dialog with these lines; counts only with a posting
    // report whose pass got as far as counting.
    virtual void ShowReport(const std::vector<std::string>& lines, TReportKind kind,
                            const std::optional<TPostingCounts>& counts) = 0;

    // The text boxes of the hidden "Sand Box" tab: the last request sent and
    // the last response, one entry per line.
    virtual XmlLines& memResults() = 0;
    virtual XmlLines& memParse() = 0;
};

}  // namespace kvr
