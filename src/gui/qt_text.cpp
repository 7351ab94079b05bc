// Conversions between the program's text and Qt's.
#include "gui/qt_text.h"

#include "support/codepage.h"

namespace kvr::gui {

QString ToQt(std::string_view ansi) {
    const std::u16string utf16 = AnsiToUtf16(ansi);
    return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
}

std::string FromQt(const QString& text) {
    return Utf16ToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                           static_cast<std::size_t>(text.size())));
}

// Paths are the program's text like any other; the core spells them for the
// file system where it opens them.
QString PathToQt(const std::string& path) { return ToQt(path); }

std::string PathFromQt(const QString& path) { return FromQt(path); }

}  // namespace kvr::gui
