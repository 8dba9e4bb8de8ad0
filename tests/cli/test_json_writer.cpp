/*
 * Checks jsonEscape against a table of inputs, and checks JsonWriter's indented output for nested
 * objects, arrays, numbers, null and NaN.
 */
#include "json_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vdx::cli {
namespace {

TEST(JsonEscape, ControlCharactersAndQuotesBecomeEscapesAndEveryByteIsKept) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view text;
        std::string_view json;
    };
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"\n\r\t", R"("\n\r\t")"},
        {"\x01\x1f", R"("\u0001\u001f")"},
        {"before\0after"sv, R"("before\u0000after")"}, // a NUL is a character like any other
        {"\x7f", "\"\x7f\""},                          // DEL needs no escape
        {"Имя хоста", R"("Имя хоста")"},
        {"", R"("")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.json));
        EXPECT_EQ(jsonEscape(c.text), c.json);
    }
}

// Expects a two-space indent per level, commas at line ends, empty containers written as [] and
// {}, and a final newline.
TEST(JsonWriter, NestsWithTwoSpacesAndWritesEmptyContainersOnOneLine) {
    JsonWriter w;
    w.beginObject();
    w.key("name");
    w.value("a\x02");
    w.key("list");
    w.beginArray();
    w.value(int64_t{-3});
    w.value(0.5);
    // A whole-valued double must print as 2, with no decimal point.
    w.value(2.0);
    w.null();
    w.endArray();
    w.key("empty");
    w.beginArray();
    w.endArray();
    w.key("inner");
    w.beginObject();
    w.endObject();
    w.key("nan");
    // NaN has no JSON form, so the writer must emit null for it.
    w.value(0.0 / 0.0);
    w.endObject();
    EXPECT_EQ(w.text(), "{\n"
                        "  \"name\": \"a\\u0002\",\n"
                        "  \"list\": [\n"
                        "    -3,\n"
                        "    0.5,\n"
                        "    2,\n"
                        "    null\n"
                        "  ],\n"
                        "  \"empty\": [],\n"
                        "  \"inner\": {},\n"
                        "  \"nan\": null\n"
                        "}\n");
}

} // namespace
} // namespace vdx::cli
