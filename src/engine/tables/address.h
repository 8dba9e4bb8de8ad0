#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vdx {

/// An IPv4 address in the low 32 bits, first octet most significant; 0 means no address.
using Address = int64_t;
/// A port; 65535 stands for the logs' word "client".
using Port = uint16_t;
inline constexpr Port kClientPort = 65535;

/// Why a text did not convert: not a number at all, or a number out of range.
enum class ConvError : uint8_t { None, Conversion, Range };

/// Reads dotted text. Fewer than four parts fill the high parts first ("10.1" is 10.1.0.0);
/// only the first four characters of the last part are read.
ConvError parseAddress(std::string_view text, Address& out);
std::string formatAddress(Address value);
/// Appends the dotted text to out without allocating when out has room.
void appendAddress(std::string& out, Address value);

/// "client" gives 65535; otherwise a decimal number from 0 to 65535.
ConvError parsePort(std::string_view text, Port& out);
std::string formatPort(Port port);

/// The text of a range failure of either conversion.
inline constexpr const char* kRangeCheckText = "Ошибка выхода за границы (Range check)";

/// Reads a whole decimal number written with digits only and an optional sign; used where the
/// record store and the parsers want an integer from text. Fails on empty text and overflow.
bool parseDecimalInt(std::string_view text, int64_t& out);

} // namespace vdx
