#pragma once

#include <optional>
#include <string>

namespace vdx {

/// Where the application keeps its files: the settings file and the folder of table files,
/// both next to the executable unless the caller points elsewhere.
struct AppPaths {
    std::string dataDir; ///< holds filters.cs, price.cs, resolv.cs
    std::string iniFile; ///< vdxAnalyzer.ini

    /// The path of a table file given by its schema name ("data/filters.cs" → dataDir/filters.cs).
    std::string tableFile(const std::string& schemaFileName) const;
};

/// The folder of the running executable, with a trailing "/".
std::string executableDir();

/// dataDir = executable folder + "data", iniFile = executable folder + "vdxAnalyzer.ini".
AppPaths defaultAppPaths();

/// Creates the data folder when it is missing; the text "Не могу создать <folder>" when that fails.
std::optional<std::string> ensureDataFolder(const AppPaths& paths);

} // namespace vdx
