/*
 * Finds the application's files next to the running executable, read from the /proc/self/exe link,
 * and creates the data folder when it is missing.
 */
#include "app_paths.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace vdx {

namespace fs = std::filesystem;

std::string AppPaths::tableFile(const std::string& schemaFileName) const {
    // Either separator style is stripped, so "data\filters.cs" also gives dataDir/filters.cs.
    const auto slash = schemaFileName.find_last_of("/\\");
    const std::string bare = slash == std::string::npos ? schemaFileName : schemaFileName.substr(slash + 1);
    return (fs::path(dataDir) / bare).string();
}

std::string executableDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read, paths are relative to the current directory.
    if (ec) return "./";
    std::string dir = exe.parent_path().string();
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

AppPaths defaultAppPaths() {
    const std::string dir = executableDir();
    return {dir + "data", dir + "vdxAnalyzer.ini"};
}

std::optional<std::string> ensureDataFolder(const AppPaths& paths) {
    std::error_code ec;
    if (fs::is_directory(paths.dataDir, ec)) return std::nullopt;
    fs::create_directories(paths.dataDir, ec);
    // Re-checked rather than trusting create_directories, which also reports false when the folder
    // already exists.
    if (fs::is_directory(paths.dataDir, ec)) return std::nullopt;
    return "Не могу создать " + paths.dataDir;
}

} // namespace vdx
