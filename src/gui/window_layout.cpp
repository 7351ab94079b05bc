// The window's remembered layout.
#include "gui/window_layout.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSplitter>

#include <charconv>

#include "gui/db_grid.h"
#include "support/ini_file.h"

namespace kvr::gui {

namespace {

// Widths and sizes beyond this are no screen's.
constexpr int kLargest = 100000;

// Every grid's widths are kept in the "Window" section under "Columns " followed by the grid's
// objectName.
std::string ColumnsKey(const std::string& grid) { return "Columns " + grid; }

// The whole text must be the number: "120" reads, while "120px", "" and "-5" fail (the last
// because of the lower bound), and so does anything above kLargest.
bool ReadNumber(std::string_view text, int& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && value >= 0 && value <= kLargest;
}

// Some screen shows a good part of the rectangle's top edge, where the
// window is taken hold of.
bool OnSomeScreen(const QRect& frame) {
    // A strip 30 pixels tall along the frame's top. For example, a 2000-wide frame at x = -1950 on
    // one screen starting at 0 shows only 50 pixels and fails the 100-pixel test.
    const QRect titleBar(frame.topLeft(), QSize(frame.width(), 30));
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shown = screen->availableGeometry().intersected(titleBar);
        if (shown.width() >= 100 && shown.height() > 0) return true;
    }
    return false;
}

}  // namespace

// Names holding '=' or ';' are dropped, since they would split wrongly when read back. The map
// orders entries by name: {"Other Name": 80, "Name": 120} gives "Name=120;Other Name=80".
std::string ColumnWidthsText(const std::map<std::string, int>& widths) {
    std::string text;
    for (const auto& [name, width] : widths) {
        if (name.find_first_of("=;") != std::string::npos) continue;
        text += (text.empty() ? "" : ";") + name + "=" + std::to_string(width);
    }
    return text;
}

// Entries are cut at ';' and then at the first '='. "A=10;;=5;B=x;C=0;D=7" gives {A: 10, D: 7}:
// the empty entry, the empty name, the unreadable width and the zero width are skipped, and a
// repeated name keeps its last width.
std::map<std::string, int> ColumnWidthsFrom(const std::string& text) {
    std::map<std::string, int> widths;
    std::string_view rest(text);
    while (!rest.empty()) {
        const std::size_t semicolon = rest.find(';');
        const std::string_view entry = rest.substr(0, semicolon);
        rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
        const std::size_t equals = entry.find('=');
        int width = 0;
        if (equals == std::string_view::npos || equals == 0 || !ReadNumber(entry.substr(equals + 1), width) ||
            width == 0) {
            continue;
        }
        widths[std::string(entry.substr(0, equals))] = width;
    }
    return widths;
}

void RestoreWindowLayout(const TIniFile& ini, const TWindowLayout& layout) {
    const auto number = [&](const char* key) { return ini.ReadInteger(kWindowSection, key, -1); };
    // A missing key reads as its default: for Left and Top that fails the > -kLargest test, and
    // for Width and Height -1 fails the > 0 test, so the window keeps its place.
    const int left = ini.ReadInteger(kWindowSection, "Left", -kLargest - 1);
    const int top = ini.ReadInteger(kWindowSection, "Top", -kLargest - 1);
    const int width = number("Width");
    const int height = number("Height");
    if (width > 0 && height > 0 && width <= kLargest && height <= kLargest && left > -kLargest && top > -kLargest) {
        const QRect frame(left, top, width, height);
        if (OnSomeScreen(frame)) {
            layout.window->resize(width, height);
            layout.window->move(left, top);
        }
    }
    // Maximising comes after the stored geometry is applied, so that geometry is the one the
    // window returns to.
    if (number("Maximized") == 1) layout.window->showMaximized();

    if (layout.splitter) {
        const std::string sizes = ini.ReadString(kWindowSection, "Splitter", "");
        const std::size_t comma = sizes.find(',');
        int upper = 0, lower = 0;
        // Both halves of "upper,lower" must read and must not both be zero: "300,200" sets the
        // sizes, while "300" or "0,0" leaves the splitter as it is.
        if (comma != std::string::npos && ReadNumber(std::string_view(sizes).substr(0, comma), upper) &&
            ReadNumber(std::string_view(sizes).substr(comma + 1), lower) && upper + lower > 0) {
            layout.splitter->setSizes({upper, lower});
        }
    }
    for (const auto& [name, grid] : layout.grids) {
        const std::map<std::string, int> widths = ColumnWidthsFrom(ini.ReadString(kWindowSection, ColumnsKey(name), ""));
        // An empty map, which is also what a grid saved without widths reads back as, leaves the
        // grid's widths alone.
        if (!widths.empty()) grid->SetOperatorWidths(widths);
    }
}

void SaveWindowLayout(TIniFile& ini, const TWindowLayout& layout) {
    // A maximised window keeps the size it goes back to; otherwise the
    // frame's place and the inside's size, as move and resize take them.
    const QRect normal = layout.window->isMaximized() ? layout.window->normalGeometry()
                                                      : QRect(layout.window->pos(), layout.window->size());
    ini.WriteString(kWindowSection, "Left", std::to_string(normal.x()));
    ini.WriteString(kWindowSection, "Top", std::to_string(normal.y()));
    ini.WriteString(kWindowSection, "Width", std::to_string(normal.width()));
    ini.WriteString(kWindowSection, "Height", std::to_string(normal.height()));
    ini.WriteString(kWindowSection, "Maximized", layout.window->isMaximized() ? "1" : "0");
    if (layout.splitter) {
        const QList<int> sizes = layout.splitter->sizes();
        // Only a splitter with exactly two panes is stored, matching the two numbers
        // RestoreWindowLayout reads back.
        if (sizes.size() == 2) {
            ini.WriteString(kWindowSection, "Splitter", std::to_string(sizes[0]) + "," + std::to_string(sizes[1]));
        }
    }
    for (const auto& [name, grid] : layout.grids) {
        ini.WriteString(kWindowSection, ColumnsKey(name), ColumnWidthsText(grid->OperatorWidths()));
    }
}

}  // namespace kvr::gui
