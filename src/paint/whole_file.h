#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vdx {

/// Writes bytes to the file at path through a temporary file beside it that takes its place
/// only once everything is written: a reader never sees half a file, and a failed write leaves
/// the old one. Returns the failure text, if any.
std::optional<std::string> writeWholeFile(const std::string& path, std::string_view bytes);

} // namespace vdx
