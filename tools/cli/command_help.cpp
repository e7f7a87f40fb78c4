// Synopses and option lists made from the commands' option tables.
#include <algorithm>
#include <cstddef>

#include "tools/cli/command.h"

namespace wavhost {
namespace {

// "-o, --output OUT", "--piece BYTES", "--json".
std::string spellings(const OptionSpec& option) {
  std::string text = option.shortName != nullptr ? std::string(option.shortName) + ", " : std::string();
  text += option.name;
  if (option.value != nullptr) text += std::string(" ") + option.value;
  return text;
}

}  // namespace

std::string synopsis(const Command& command) {
  std::string text = command.name;
  // Operands are dereferenced unchecked, so a command without any must hold "", not null.
  if (*command.operands != '\0') text += std::string(" ") + command.operands;
  for (const OptionSpec& option : command.options) {
    // The synopsis shows one spelling per option, the short one if there is one; synopsisValue
    // likewise replaces value here but not in the option list.
    std::string word = option.shortName != nullptr ? option.shortName : option.name;
    const char* value = option.synopsisValue != nullptr ? option.synopsisValue : option.value;
    if (value != nullptr) word += std::string(" ") + value;
    text += option.required ? " " + word : " [" + word + "]";
  }
  return text;
}

std::string optionHelp(const std::vector<OptionSpec>& options) {
  std::size_t widest = 0;
  for (const OptionSpec& option : options) widest = std::max(widest, spellings(option).size());
  // Two spaces before the spellings and two after the widest: with "-o, --output OUT" (16) as
  // widest, help starts at column 20, and "--json" gets 12 spaces of padding.
  const std::string indent(2 + widest + 2, ' ');
  std::string text;
  for (const OptionSpec& option : options) {
    const std::string left = spellings(option);
    text += "  " + left + std::string(widest + 2 - left.size(), ' ');
    for (const char* c = option.help; *c != '\0'; ++c) {
      text += *c;
      // Continuation lines get the same indent, so help texts carry bare newlines without their
      // own alignment.
      if (*c == '\n') text += indent;
    }
    text += "\n";
  }
  return text;
}

std::string commandHelp(const Command& command) {
  // Only one newline follows the description, so a blank line before the options needs another at
  // its end.
  return std::string(command.description) + "\n" + optionHelp(command.options) + "\n" + command.epilogue;
}

}  // namespace wavhost
