// Text and paths crossing into Qt: the program's Windows-1252 text and
// file paths as the platform spells them.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace kvr::gui {

QString ToQt(std::string_view ansi);
// Characters Windows-1252 lacks become what the code page conversion makes of them.
std::string FromQt(const QString& text);

// A path as the core holds it, in Windows-1252 like its other text; the
// core spells it for the file system where it opens it.
QString PathToQt(const std::string& path);
std::string PathFromQt(const QString& path);

}  // namespace kvr::gui
