// Reading a member of one of wavhost's JSON lines back, as a script would: for the
// tests of what --json writes. Nothing of it ships.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wavtest {

// The value of the member `key` of a JSON object written on one line (as --json
// writes them): a string without its quotes and with its escapes undone
// (common::readJsonString), anything else (number, array, object, true, null) as its
// JSON text. Nothing when the object has no such member at its top level, or the text
// is not such an object.
std::optional<std::string> jsonMember(std::string_view object, std::string_view key);

}  // namespace wavtest
