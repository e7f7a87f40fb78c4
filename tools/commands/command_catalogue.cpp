// wavhost catalogue: the class catalogue as DllGetClassInfo and DllGetClassForm give it.
#include <cstdio>
#include <string>
#include <vector>

#include "host/ids.h"
#include "host/records.h"
#include "common/guid_text.h"
#include "tools/cli/command.h"
#include "tools/commands/command_list.h"
#include "tools/report/exit_codes.h"
#include "tools/report/json_line.h"
#include "tools/wav/known_ids.h"
#include "tools/report/failure.h"
#include "tools/session/module_session.h"
#include "tools/report/status_words.h"

namespace wavhost {
namespace {

using wavread::ClassInfoEntry;
using wavread::Guid;

// Loads the module, asks it for its class entries and prints one record per class, as text or as a
// JSON line. runCatalogue has readCatalogue copy the raw entries into CatalogueClass records, then
// goes over those records a second time to ask the module for each class form. printText and
// printJson read a record only after that call has filled in its status and size. The entry block
// belongs to the host's allocator, which also tells its length and takes it back once the records
// are built.
struct CatalogueInterface {
  Guid id;
  std::uint32_t version;
};

// One class as the catalogue lists it, with the size its class form reports.
struct CatalogueClass {
  Guid id;
  std::uint32_t version = 0;
  // Tells whether the next two fields were filled from an entry; while false they hold zeros and
  // are not printed.
  bool hasClassEntry = false;
  Guid classEntryId{};
  std::uint32_t classEntryVersion = 0;
  std::vector<CatalogueInterface> interfaces;
  // Decides whether instanceSize may be shown. The defaults, success with a size of 0, stand only
  // until runCatalogue stores the result of the form call.
  wavread::Status formStatus = wavread::kStatusOk;
  std::uint32_t instanceSize = 0;
};

// knownIdName returns null for an id it does not list, and a std::string must not be built from
// null.
std::string nameOf(const Guid& id) {
  const char* name = knownIdName(id);
  return name != nullptr ? name : "(unknown)";
}

// Groups the entries by class, in catalogue order. The walk stops at the terminator
// or at the end of the block, whichever comes first.
std::vector<CatalogueClass> readCatalogue(const ClassInfoEntry* entries, std::size_t capacity) {
  std::vector<CatalogueClass> classes;
  for (std::size_t i = 0; i < capacity; ++i) {
    const ClassInfoEntry& entry = entries[i];
    // Both ids must be null to end the walk; an entry with just one null id is still taken as
    // data.
    if (wavread::isNullGuid(entry.classId) && wavread::isNullGuid(entry.interfaceId)) break;
    CatalogueClass* owner = nullptr;
    // Entries of one class need not be adjacent: the order A, B, A gives two records, with both A
    // entries under the first. The search runs anew for each entry, so no pointer is kept across a
    // push_back that may move the records.
    for (CatalogueClass& known : classes)
      if (wavread::sameGuid(known.id, entry.classId)) owner = &known;
    if (owner == nullptr) {
      classes.push_back({});
      owner = &classes.back();
      owner->id = entry.classId;
      // The version comes from the first entry seen for the class; later entries do not change it.
      owner->version = entry.classVersion;
    }
    // The class entry is kept apart from the ordinary interfaces, so it is not in the interface
    // count. If a class has two, the later one replaces the earlier.
    if (wavread::sameGuid(entry.interfaceId, wavread::kClassEntryInterfaceId)) {
      owner->hasClassEntry = true;
      owner->classEntryId = entry.interfaceId;
      owner->classEntryVersion = entry.interfaceVersion;
    } else {
      owner->interfaces.push_back({entry.interfaceId, entry.interfaceVersion});
    }
  }
  return classes;
}

void printText(const CatalogueClass& c) {
  std::printf("%s %s version %u\n", nameOf(c.id).c_str(), common::guidText(c.id).c_str(),
              static_cast<unsigned>(c.version));
  if (c.formStatus == wavread::kStatusOk)
    std::printf("  instance size  %u bytes\n", static_cast<unsigned>(c.instanceSize));
  else
    std::printf("  instance size  unknown: %s\n", statusMessage(c.formStatus).c_str());
  if (c.hasClassEntry)
    std::printf("  class entry    %s version %u\n", common::guidText(c.classEntryId).c_str(),
                static_cast<unsigned>(c.classEntryVersion));
  std::printf("  interfaces     %u\n", static_cast<unsigned>(c.interfaces.size()));
  for (const CatalogueInterface& i : c.interfaces)
    std::printf("    %-18s %s version %u\n", nameOf(i.id).c_str(), common::guidText(i.id).c_str(),
                static_cast<unsigned>(i.version));
}

void printJson(const CatalogueClass& c) {
  JsonObject object;
  object.text("name", nameOf(c.id)).text("classId", common::guidText(c.id)).number("classVersion", c.version);
  // The object carries either instanceSize or classFormStatus, so a reader can tell an unknown
  // size from a size of 0.
  if (c.formStatus == wavread::kStatusOk)
    object.number("instanceSize", c.instanceSize);
  else
    object.text("classFormStatus", statusHex(c.formStatus));
  if (c.hasClassEntry)
    object.raw("classEntry", JsonObject()
                                 .text("id", common::guidText(c.classEntryId))
                                 .number("version", c.classEntryVersion)
                                 .str());
  std::vector<std::string> interfaces;
  for (const CatalogueInterface& i : c.interfaces)
    interfaces.push_back(JsonObject()
                             .text("name", nameOf(i.id))
                             .text("id", common::guidText(i.id))
                             .number("version", i.version)
                             .str());
  object.raw("interfaces", jsonArray(interfaces));
  std::printf("%s\n", object.str().c_str());
}

int runCatalogue(const Invocation& invocation) {
  if (!invocation.arguments.operands.empty())
    return usageFailure("catalogue", "unexpected operand " + invocation.arguments.operands.front()).report();
  standin::StandinHost host;
  if (const Outcome loaded = loadModule(host, invocation.modulePath); !loaded) return loaded.failure().report();

  ClassInfoEntry* entries = nullptr;
  const wavread::Status status = host.module().getClassInfo(&host.allocator(), &entries);
  // Success with a null block is treated as a failure too, and worded as out of memory so that the
  // message does not quote a success status.
  if (status != wavread::kStatusOk || entries == nullptr) {
    failure("wavhost catalogue", "the module gives no class catalogue: " +
                                           statusMessage(status == wavread::kStatusOk ? wavread::kErrOutOfMemory : status)).report();
    return kExitFileFailed;
  }
  // The block came from the host's allocator, whose last request tells its size.
  const std::vector<std::uint32_t>& requests = host.allocator().requestSizes();
  // The division rounds down, so a partial entry at the end is never read. Without a recorded
  // request the capacity is 0 and the catalogue is empty. The size is right only while the block
  // is the last thing requested, so read it before making further module calls.
  const std::size_t capacity = requests.empty() ? 0 : requests.back() / sizeof(ClassInfoEntry);
  std::vector<CatalogueClass> classes = readCatalogue(entries, capacity);
  // The records hold copies of the ids and versions, so nothing points into the block after this.
  host.allocator().Free(entries);

  for (CatalogueClass& c : classes) {
    wavread::InitInstanceProc init = nullptr;
    wavread::TermInstanceProc term = nullptr;
    // A failing form call does not end the loop: the class is printed with the status in place of
    // its size, and the exit code stays kExitSuccess.
    c.formStatus = host.module().getClassForm(&c.id, &c.instanceSize, &init, &term);
    if (invocation.arguments.has("--json"))
      printJson(c);
    else
      printText(c);
  }
  return kExitSuccess;
}

}  // namespace

const Command& catalogueCommand() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const Command command{
      "catalogue",
      "",
      "list the module's classes and interfaces",
      "Loads the module and lists what it offers the host application: each class with\n"
      "its id and version, the memory an instance takes, and every interface with its\n"
      "name, id and version (as the module's exports DllGetClassInfo and DllGetClassForm\n"
      "give them).\n",
      {{"--json", nullptr, nullptr, "one JSON object per class, on one line: name, classId, classVersion,\n"
        "instanceSize, classEntry {id, version}, interfaces [{name, id, version}]"}},
      "Example:\n"
      "  wavhost catalogue\n",
      runCatalogue,
  };
  return command;
}

}  // namespace wavhost
