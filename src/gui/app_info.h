#pragma once

#include <QString>

namespace vdx::app_info {

/// The application title, as the window system and the settings know it.
inline constexpr const char* kTitle = "vdxAnalyzer";
/// The name shown in the main window caption and the about window.
inline constexpr const char* kDisplayName = "Vardex Анализатор трафика";
inline constexpr const char* kAuthor = "The vdxAnalyzer developers";
inline constexpr const char* kHomePage = "https://vdxanalyzer.example.org/";
inline constexpr const char* kMail = "author@vdxanalyzer.example.org";
/// The help file, looked for in the current working folder.
inline constexpr const char* kHelpFile = "vdxAnalyzer.chm";

/// The version shown in the caption and the about window: the project's four dot-separated
/// numbers, given by the build.
inline QString versionText() {
    return QStringLiteral(VDX_VERSION);
}

} // namespace vdx::app_info
