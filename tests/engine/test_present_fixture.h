#pragma once

#include "present/regional.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace vdx::test {

// The display conversions read the process-wide regional format: each test starts from the
// Russian one and leaves the global as it found it.
class RussianRegionalTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = regional();
        setRegional(russianRegional());
    }
    void TearDown() override { setRegional(m_saved); }

private:
    RegionalFormat m_saved;
};

// Changes the format in force for the rest of the test (a RussianRegionalTest puts it back).
inline void adjustRegional(const std::function<void(RegionalFormat&)>& change) {
    RegionalFormat format = regional();
    change(format);
    setRegional(std::move(format));
}

// Expected texts write the no-break group separator as '_' so that the tables stay readable.
inline std::string nbsp(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '_')
            out += "\xC2\xA0";
        else
            out += c;
    }
    return out;
}

} // namespace vdx::test
