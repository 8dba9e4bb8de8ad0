#pragma once

#include "text_error.h"

#include <string>
#include <string_view>

namespace vdx {

/// A failure of a record-store operation; text() is the user-facing text.
class StoreError : public TextError {
public:
    using TextError::TextError;
};

/// Failure texts of the store.
namespace store_text {
inline constexpr const char* kClosedDataset =
    "Не могу выполнить эту операцию для закрытого набора данных (dataset)";
inline constexpr const char* kDuplicate = "Duplicate index value. Operation aborted.";
std::string fieldRequired(std::string_view label);
std::string invalidInteger(std::string_view text, std::string_view label);
std::string outOfRange(double value, std::string_view label, double low, double high);
} // namespace store_text

} // namespace vdx
