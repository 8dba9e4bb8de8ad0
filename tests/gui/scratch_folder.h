#pragma once

// A fresh folder for one test's logs, table files and settings file, removed with everything in
// it when the test ends.

#include "config/app_paths.h"
#include "support/file_bytes.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace vdx::test {

class ScratchFolder {
public:
    explicit ScratchFolder(std::string_view prefix) {
        static std::atomic<int> serial{0};
        m_path = std::filesystem::temp_directory_path() /
                 (std::string(prefix) + "_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path / "data");
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    /// The data folder and the settings file of a window over this folder.
    AppPaths appPaths() const { return {(m_path / "data").string(), (m_path / "vdxAnalyzer.ini").string()}; }

    /// Writes the lines, each ended by CR LF as the meter's and the system's text files are.
    void write(const std::string& name, const std::vector<std::string>& lines) const {
        std::ofstream out(m_path / name, std::ios::binary);
        for (const auto& l : lines)
            out << l << "\r\n";
    }
    std::string read(const std::string& name) const { return readFileBytes(m_path / name); }

private:
    std::filesystem::path m_path;
};

} // namespace vdx::test
