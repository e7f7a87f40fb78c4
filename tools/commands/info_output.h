// info's output, written from a file's record: the text report, the JSON line, the
// value of one field, and the names of the fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/commands/info_record.h"

namespace wavhost {

// The report on stdout: the description, the tool's own reading beside the module's,
// and for a refused file that the tool can read, the module's verdict among it. Empty
// for a file that failed with nothing to describe.
std::string infoText(const InfoRecord& record);

// The line on stderr for a failed file ("" for one that did not fail).
std::string infoFailureLine(const InfoRecord& record);

// The JSON object, on one line with its line end.
std::string infoJson(const InfoRecord& record);

// The value --field NAME prints: a text escaped as the text report escapes it, a
// number as it is, an array or object as JSON; nothing where the record has no such
// field.
std::optional<std::string> infoField(const InfoRecord& record, std::string_view name);

// Every name the JSON object may carry, in its order.
const std::vector<std::string_view>& infoFieldNames();

// What info writes of a record, member by member in the JSON object's order: the JSON
// line and --field are both made by one walk over the record.
class InfoMembers {
 public:
  virtual ~InfoMembers() = default;
  // Whether the member `key` is wanted: arrays and objects are made only when they are.
  virtual bool wants(std::string_view key) const {
    (void)key;
    return true;
  }
  virtual void number(std::string_view key, std::uint64_t value) = 0;
  virtual void seconds(std::string_view key, double value) = 0;     // 6 decimals
  virtual void word(std::string_view key, std::string_view value) = 0;  // the tool's own words
  virtual void name(std::string_view key, const std::string& value) = 0;  // a file name
  virtual void text(std::string_view key, const FileText& value) = 0;     // a file's text
  virtual void json(std::string_view key, const std::string& json) = 0;   // an array or object
};

void writeMembers(const InfoRecord& record, InfoMembers& members);

}  // namespace wavhost
