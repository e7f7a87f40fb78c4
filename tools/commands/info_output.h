// info's output, written from a file's record: the text report, the JSON line, the
// value of one field, and the names of the fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/commands/info_record.h"
#include "tools/wav/info_fields.h"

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

// Every name the JSON object may carry, in its order (the keys of kInfoFields).
const std::vector<std::string_view>& infoFieldNames();

// The field whose JSON key is `name`.
std::optional<InfoField> infoFieldNamed(std::string_view name);

// What info writes of a record, member by member in the JSON object's order: the JSON
// line and --field are both made by one walk over the record.
class InfoMembers {
 public:
  virtual ~InfoMembers() = default;
  // Whether the member `field` is wanted: arrays and objects are made only when they are.
  virtual bool wants(InfoField field) const {
    (void)field;
    return true;
  }
  virtual void number(InfoField field, std::uint64_t value) = 0;
  virtual void seconds(InfoField field, double value) = 0;     // 6 decimals
  virtual void word(InfoField field, std::string_view value) = 0;  // the tool's own words
  // A file name; where it is not UTF-8 also its bytes in hex, as the field after it
  // (path, pathHex).
  virtual void name(InfoField field, const std::string& value) = 0;
  virtual void text(InfoField field, const FileText& value) = 0;     // a file's text
  virtual void json(InfoField field, const std::string& json) = 0;   // an array or object
};

void writeMembers(const InfoRecord& record, InfoMembers& members);

}  // namespace wavhost
