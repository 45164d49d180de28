#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The pieces of the plan's files: lines of words, names written in hex so
// that any bytes of a GBK name survive, numbers in their shortest exact form.

namespace qinghe::plan {

// The lines of a body, each without its line break.
std::vector<std::string_view> lines(std::string_view body);
// A line's words, split at single spaces.
std::vector<std::string_view> splitWords(std::string_view line);

std::string toHex(std::string_view bytes);
// Nothing when the text is not pairs of hex digits ("" is the empty name).
std::optional<std::string> fromHex(std::string_view hex);

// The shortest text that reads back as exactly this number.
std::string numberText(double value);
// The whole text as a number; false for anything else.
bool readNumber(std::string_view text, double& value);
bool readInteger(std::string_view text, long long& value);

}  // namespace qinghe::plan
