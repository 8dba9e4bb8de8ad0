#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vdx::cli {

/// Writes one JSON document into a string, with two-space indentation.
class JsonWriter {
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    /// The key of the next value inside an object.
    void key(std::string_view k);

    void value(std::string_view s);
    void value(const char* s) { value(std::string_view(s)); }
    void value(int64_t v);
    void value(int v) { value(int64_t(v)); }
    void value(size_t v) { value(int64_t(v)); }
    /// Whole numbers print without a fraction.
    void value(double v);
    void value(bool v);
    void null();

    const std::string& text() const { return m_out; }

private:
    void beforeValue();
    void newline();

    std::string m_out;
    std::vector<bool> m_first; // per open container: no element written yet
    bool m_afterKey = false;
};

std::string jsonEscape(std::string_view s);

} // namespace vdx::cli
