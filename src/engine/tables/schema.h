#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vdx {

enum class FieldType : uint8_t { Int16, Int32, Int64, Port, Double, DateTime, Date, Time, Bool, Text };
enum class Align : uint8_t { Default, Left, Right, Center };

struct FieldDef {
    std::string name;
    FieldType type = FieldType::Int32;
    int size = 0; ///< characters, for text fields
    std::string label;
    int width = 0; ///< display width in characters
    std::string pattern;
    std::string editMask;
    Align align = Align::Default;
    bool required = false;
    bool calculated = false;
    bool fixedLength = false;
    bool visible = true;

    /// The column caption: the label, or the field name where there is none.
    const std::string& title() const { return label.empty() ? name : label; }
    bool isInteger() const {
        return type == FieldType::Int16 || type == FieldType::Int32 || type == FieldType::Int64;
    }
    bool isReal() const {
        return type == FieldType::Double || type == FieldType::DateTime || type == FieldType::Date ||
               type == FieldType::Time;
    }
};

struct IndexDef {
    std::string name;
    std::vector<int> fields;
    bool unique = false;
};

/// The role of a table in the clearing step of an analysis.
enum class TableRole : int { Result = 0, Kept = -1, Summary = -2 };

struct TableSchema {
    std::string name;
    std::vector<FieldDef> fields;
    std::vector<IndexDef> indexes;
    int currentIndex = -1;
    bool persistent = false;
    std::string fileName;
    TableRole role = TableRole::Kept;

    /// Field position by name, compared without regard to ASCII letter case; -1 when absent.
    int fieldIndex(std::string_view name) const;
    int indexByName(std::string_view name) const;
};

bool equalsIgnoreCase(std::string_view a, std::string_view b);

} // namespace vdx
