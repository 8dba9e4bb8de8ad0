#pragma once

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

namespace vdx {

/// A failure whose text is shown to the user. The text keeps its full length: a NUL byte read
/// from a file is just a byte of it, where what() would end the text there.
class TextError : public std::runtime_error {
public:
    explicit TextError(std::string text)
        : std::runtime_error(text), m_text(std::make_shared<const std::string>(std::move(text))) {}
    const std::string& text() const noexcept { return *m_text; }

private:
    std::shared_ptr<const std::string> m_text; // shared, so that copying the error cannot throw
};

/// The text of any failure: the whole text of a TextError, what() of anything else.
inline std::string failureText(const std::exception& e) {
    if (const auto* error = dynamic_cast<const TextError*>(&e)) return error->text();
    return e.what();
}

} // namespace vdx
