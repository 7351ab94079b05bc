// The window's layout remembered across runs in the configuration file's
// section "Window", apart from the program's own settings: the window's
// size, position and maximised state, the splitter between the employee
// grids, and the column widths the operator gave each grid.
#pragma once

#include <map>
#include <string>

class QMainWindow;
class QSplitter;

namespace kvr {
class TIniFile;
}

namespace kvr::gui {

class TDBGrid;

struct TWindowLayout {
    QMainWindow* window;
    QSplitter* splitter;
    // By the grid's objectName.
    std::map<std::string, TDBGrid*> grids;
};

inline constexpr const char* kWindowSection = "Window";

// Puts back what SaveWindowLayout stored; what is missing or would leave the
// window off every screen keeps the layout as it is.
void RestoreWindowLayout(const TIniFile& ini, const TWindowLayout& layout);
// Raises the configuration file's error when it cannot be written.
void SaveWindowLayout(TIniFile& ini, const TWindowLayout& layout);

// "Name=120;Other Name=80" and back; entries that do not read are left out.
std::string ColumnWidthsText(const std::map<std::string, int>& widths);
std::map<std::string, int> ColumnWidthsFrom(const std::string& text);

}  // namespace kvr::gui
