// wavhost registry: has the module register into the stand-in host's registry and
// prints what was filed.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_registry.h"
#include "host/ids.h"
#include "host/module_interfaces.h"
#include "common/guid_text.h"
#include "standin/registry.h"
#include "tools/cli/command.h"
#include "tools/commands/command_list.h"
#include "tools/report/exit_codes.h"
#include "tools/report/json_line.h"
#include "tools/wav/known_ids.h"
#include "tools/report/failure.h"
#include "tools/session/module_session.h"

namespace wavhost {
namespace {

using standin::HostDictionary;
using standin::Ref;
using standin::RegistryValue;
using wavread::Guid;

// Gives a name for any id. The null test is needed because a std::string must not be built from a
// null pointer; an id without a name still has its GUID printed beside "(unknown)".
std::string nameOf(const Guid& id) {
  const char* name = knownIdName(id);
  return name != nullptr ? name : "(unknown)";
}

// A code not listed here is labelled "other"; its number then appears in the JSON output, as
// typeCode, but not in the text output.
const char* typeName(std::uint32_t typeCode) {
  switch (typeCode) {
    case wavread::kEntryTypeText: return "text";
    case wavread::kEntryTypeBlock: return "block";
    case wavread::kEntryTypeFlag: return "flag";
    default: return "other";
  }
}

// A block holds GUIDs back to back; bytes after the last whole GUID are shown in hex.
std::vector<Guid> guidsOf(const RegistryValue& value, std::string* rest) {
  std::vector<Guid> guids;
  std::size_t at = 0;
  // The test looks at the end of the next GUID, so nothing is read past the value: 36 bytes give
  // the GUIDs at 0 and 16, and the 4 bytes from 32 on go to rest.
  for (; at + sizeof(Guid) <= value.bytes.size(); at += sizeof(Guid)) {
    Guid guid;
    // Copied, not cast, because the bytes need not be aligned for a Guid.
    std::memcpy(&guid, value.bytes.data() + at, sizeof(Guid));
    guids.push_back(guid);
  }
  *rest = hexBytes(value.bytes.data() + at, value.bytes.size() - at);
  return guids;
}

// A flag that is not exactly one byte long is not plain; one of 4 bytes, say, falls through to the
// hex form in valueText and valueJson, which shows what was really filed.
bool isPlainFlag(const RegistryValue& value) {
  return value.typeCode == wavread::kEntryTypeFlag && value.bytes.size() == 1;
}

std::string valueText(const RegistryValue& value) {
  if (value.typeCode == wavread::kEntryTypeText) return jsonString(value.text());
  if (isPlainFlag(value)) return value.bytes[0] != 0 ? "1" : "0";
  if (value.typeCode == wavread::kEntryTypeBlock) {
    std::string rest;
    std::string text;
    // guidsOf runs once, before the first round, so rest is filled by the time it is tested below.
    // A block of 20 bytes shows one id, then a + and the last 4 bytes in hex.
    for (const Guid& guid : guidsOf(value, &rest)) text += (text.empty() ? "" : " ") + describedId(guid);
    if (!rest.empty()) text += (text.empty() ? "" : " ") + ("+" + rest);
    return text.empty() ? "(empty)" : text;
  }
  return value.bytes.empty() ? "(empty)" : hexBytes(value.bytes.data(), value.bytes.size());
}

std::string valueJson(const RegistryValue& value) {
  if (value.typeCode == wavread::kEntryTypeText) return jsonString(value.text());
  if (isPlainFlag(value)) return value.bytes[0] != 0 ? "1" : "0";
  // A block becomes an array when it holds whole GUIDs and nothing more. One of 20 bytes becomes a
  // single hex string instead, so a reader of the JSON must expect either; an empty block passes
  // the test and gives an array without items.
  if (value.typeCode == wavread::kEntryTypeBlock && value.bytes.size() % sizeof(Guid) == 0) {
    std::string rest;
    std::vector<std::string> items;
    for (const Guid& guid : guidsOf(value, &rest)) items.push_back(jsonString(common::guidText(guid)));
    return jsonArray(items);
  }
  return jsonString(hexBytes(value.bytes.data(), value.bytes.size()));
}

void printText(const HostDictionary& entry) {
  std::printf("%s %s / %s %s\n", nameOf(entry.classId()).c_str(),
              common::guidText(entry.classId()).c_str(), nameOf(entry.interfaceId()).c_str(),
              common::guidText(entry.interfaceId()).c_str());
  // The widths pad but do not cut: a key longer than 20 characters is printed whole and pushes the
  // rest of its line to the right.
  for (const RegistryValue& value : entry.values())
    std::printf("  %-20s %-5s %s\n", value.key.c_str(), typeName(value.typeCode), valueText(value).c_str());
}

void printJson(const HostDictionary& entry) {
  // The values are turned into finished JSON objects first, because the entry's raw() member below
  // takes their array as ready JSON.
  std::vector<std::string> values;
  for (const RegistryValue& value : entry.values())
    values.push_back(JsonObject()
                         .text("key", value.key)
                         .text("type", typeName(value.typeCode))
                         .number("typeCode", value.typeCode)
                         .number("size", value.size)
                         .raw("value", valueJson(value))
                         .str());
  std::printf("%s\n", JsonObject()
                          .text("class", nameOf(entry.classId()))
                          .text("classId", common::guidText(entry.classId()))
                          .text("interface", nameOf(entry.interfaceId()))
                          .text("interfaceId", common::guidText(entry.interfaceId()))
                          .raw("values", jsonArray(values))
                          .str()
                          .c_str());
}

int runRegistry(const Invocation& invocation) {
  if (!invocation.arguments.operands.empty())
    return usageFailure("registry", "unexpected operand " + invocation.arguments.operands.front()).report();
  standin::StandinHost host;
  if (const Outcome loaded = loadModule(host, invocation.modulePath); !loaded) return loaded.failure().report();

  Ref<standin::HostRegistry> registry =
      Ref<standin::HostRegistry>::adopt(new standin::HostRegistry(host.watch()));
  wavread::Status status = wavread::kStatusOk;
  {
    // The block ends the use of the module's objects before anything is printed: registrar,
    // declared last, is released first, then instance. The registry is made outside the block, so
    // its entries are still there for the loop below.
    Ref<standin::HostInstance> instance = host.createInstance();
    Ref<wavread::IRegistrar> registrar;
    status = instance->get(wavread::kIRegistrarId, registrar);
    // Register runs when the interface was obtained; either way status keeps the first failure for
    // the end of the method.
    if (status == wavread::kStatusOk) status = registrar->Register(registry.get(), 0);
  }
  // What was filed is shown also when registering stopped half way.
  for (const HostDictionary* entry : registry->entries()) {
    if (invocation.arguments.has("--json"))
      printJson(*entry);
    else
      printText(*entry);
  }
  // Tested after the printing, so a failed run can have entries on standard output and still end
  // with kExitFileFailed. The code that report() returns is not used here.
  if (status != wavread::kStatusOk) {
    statusFailure("wavhost registry", status).report();
    return kExitFileFailed;
  }
  return kExitSuccess;
}

}  // namespace

const Command& registryCommand() {
  // The help describes the output of printText and printJson, so a change to the JSON members or
  // to how a value is shown belongs in these texts too.
  static const Command command{
      "registry",
      "",
      "register the module's class and show the registry entries it files",
      "Has the module register itself, as it does when the host application installs it,\n"
      "into a registry of wavhost's own, and prints every entry it files: the class and\n"
      "the interface, by name and id, then each key with its type and value (the file\n"
      "types and the \"*.wav\" pattern it handles, and more). Text is shown as text,\n"
      "blocks as the GUIDs they hold, flags as 0 or 1.\n",
      {{"--json", nullptr, nullptr, "one JSON object per entry, on one line: class, classId, interface,\n"
        "interfaceId, values [{key, type, typeCode, size, value}]; a text value\n"
        "is a string, a block of GUIDs an array of GUID strings, a flag 0 or 1"}},
      "Example:\n"
      "  wavhost registry --json\n",
      runRegistry,
  };
  return command;
}

}  // namespace wavhost
