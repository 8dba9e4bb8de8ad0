#pragma once

#include <cstdint>
#include <string_view>

namespace vdx {

/// One value given to or read from the record store, without owning its text.
/// A text cell points into the caller's buffer (when given) or into the table (when read).
class Cell {
public:
    enum class Kind : uint8_t { Null, Int, Real, Bool, Text };

    Cell() = default;
    static Cell integer(int64_t v) {
        Cell c(Kind::Int);
        c.m_int = v;
        return c;
    }
    static Cell real(double v) {
        Cell c(Kind::Real);
        c.m_real = v;
        return c;
    }
    static Cell boolean(bool v) {
        Cell c(Kind::Bool);
        c.m_int = v;
        return c;
    }
    static Cell text(std::string_view v) {
        Cell c(Kind::Text);
        c.m_text = v;
        return c;
    }

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    int64_t intValue() const { return m_int; }
    double realValue() const { return m_real; }
    bool boolValue() const { return m_int != 0; }
    std::string_view textValue() const { return m_text; }

private:
    explicit Cell(Kind k) : m_kind(k) {}
    Kind m_kind = Kind::Null;
    int64_t m_int = 0;
    double m_real = 0;
    std::string_view m_text;
};

} // namespace vdx
