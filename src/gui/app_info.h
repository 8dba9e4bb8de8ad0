#pragma once

#include <QString>

namespace vdx::app_info {

/// The application title, as the window system and the settings know it.
inline constexpr const char* kTitle = "vdxAnalyzer";
/// The name shown in the main window caption and the about window.
inline constexpr const char* kDisplayName = "Vardex Анализатор трафика";
inline constexpr const char* kAuthor = "Разработчики vdxAnalyzer";
/// The licence the program is given under (the file LICENSE of the sources).
inline constexpr const char* kLicence = "MIT: свободное использование, изменение и распространение";
/// The help document, installed next to the programs.
inline constexpr const char* kHelpFile = "vdxAnalyzer.html";

/// The version shown in the caption and the about window: the project's four dot-separated
/// numbers, given by the build.
inline QString versionText() {
    return QStringLiteral(VDX_VERSION);
}

/// The home page and the author's mail address as the build names them (VDX_HOME_PAGE and
/// VDX_AUTHOR_MAIL); empty when it names none.
inline QString homePage() {
    return QStringLiteral(VDX_HOME_PAGE);
}
inline QString authorMail() {
    return QStringLiteral(VDX_AUTHOR_MAIL);
}

} // namespace vdx::app_info
