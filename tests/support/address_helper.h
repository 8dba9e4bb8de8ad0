#pragma once

#include "tables/address.h"

#include <gtest/gtest.h>

#include <string_view>

namespace vdx::test {

/// The address of a dotted text that a test knows to be valid; a test failure otherwise.
inline Address ip(std::string_view dotted) {
    Address a = 0;
    EXPECT_EQ(parseAddress(dotted, a), ConvError::None) << dotted;
    return a;
}

} // namespace vdx::test
