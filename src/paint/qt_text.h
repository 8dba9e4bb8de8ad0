#pragma once

#include <QString>

#include <string_view>

namespace vdx {

/// Engine texts are UTF-8.
inline QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace vdx
