// wavhost chunks: a file's RIFF structure as the tool's own walk finds it, without
// the module: every chunk with its offset and sizes, the format chunk decoded, the
// LIST INFO texts, and the sample data declared against the bytes present.
#include <cstdio>
#include <string>
#include <vector>

#include "common/guid_text.h"
#include "tools/cli/command.h"
#include "tools/commands/command_list.h"
#include "tools/commands/file_jobs.h"
#include "tools/report/count_words.h"
#include "tools/report/exit_codes.h"
#include "tools/files/input_file.h"
#include "tools/wav/format_names.h"
#include "tools/report/json_line.h"
#include "tools/report/failure.h"
#include "tools/report/printable_text.h"
#include "tools/wav/riff_walk.h"

namespace wavhost {
namespace {

// Reports the chunk structure of each listed file, as an indented table or as one JSON line.
// runChunks opens a file, has walkRiff build a RiffWalk and passes it to printText or printJson; a
// file that fails on the way gives an error and the loop goes on. Both printers read the same
// finished walk and change nothing in it. Nested chunks are handled by recursion, in
// printChunkLine for text and in chunkJson for JSON. Between files only the exit code and the flag
// for the separating blank line are carried over.
const char* padWords(PadByte pad) {
  switch (pad) {
    case PadByte::Present: return "present";
    case PadByte::Missing: return "missing";
    case PadByte::AtEnd: return "end of file";
    // Takes in the remaining pad state, so the JSON member "pad" has a word for every chunk.
    default: return "none";
  }
}

// Each test adds its note independently, so one chunk can gather several. The result is empty when
// nothing applies, which printChunkLine relies on to leave out the gap before the notes.
std::string chunkNotes(const RiffChunk& chunk) {
  std::vector<std::string> notes;
  if (!chunk.form.empty()) notes.push_back("form " + printableId(chunk.form));
  // A form type is four characters. If the file ends after "WA", both the form note and this one
  // appear; if it ends before the first character, only this one does.
  if (chunk.is("RIFF") && chunk.form.size() < 4) notes.push_back("the file ends inside the form type");
  if (chunk.infoEntry) notes.push_back("\"" + chunk.text.printable() + "\"");
  if (chunk.cuePoint) notes.push_back("cue point " + std::to_string(*chunk.cuePoint) + ": \"" + chunk.text.printable() + "\"");
  if (chunk.is("fact")) {
    // An empty result means no frame count could be had from the chunk, and then no note is made,
    // rather than one of 0 frames.
    if (const std::optional<std::uint32_t> frames = factFrames(chunk)) notes.push_back(plural(*frames, "frame"));
  }
  if (chunk.pad == PadByte::Present) notes.push_back("odd size, pad byte follows");
  if (chunk.pad == PadByte::Missing) notes.push_back("odd size, no pad byte: the next chunk follows at once");
  if (chunk.pad == PadByte::AtEnd) notes.push_back("odd size, the file ends without the pad byte");
  // The end of the file and the end the RIFF chunk declares are separate limits, tested
  // separately: a chunk may cross one, both or neither.
  if (chunk.pastEnd())
    notes.push_back("runs past the end of the file: " + plural(chunk.present, "byte") + " present");
  if (chunk.pastLastPosition()) notes.push_back("runs past the last 32-bit position");
  if (chunk.pastRiffEnd) notes.push_back("runs past the end the RIFF chunk declares");
  // The size column prints chunk.size, so a size taken from the ds64 chunk has to be given as a
  // note.
  if (chunk.size64) notes.push_back("size " + std::to_string(*chunk.size64) + " from the ds64 chunk");
  std::string text;
  // The separator goes before every note but the first: "a" and "b" become "a; b".
  for (const std::string& note : notes) text += (text.empty() ? "" : "; ") + note;
  return text;
}

void printChunkLine(const RiffChunk& chunk) {
  // Two spaces per level. The indent counts toward the ten-character id column, so a
  // four-character id at depth 1 fills six of them and the size column stays aligned. At depth 4
  // the text is twelve wide and pushes the size to the right.
  const std::string indent(static_cast<std::size_t>(chunk.depth) * 2, ' ');
  const std::string id = indent + printableId(chunk.id);
  const std::string notes = chunkNotes(chunk);
  std::printf("  %10llu  %-10s %10u%s%s\n", static_cast<unsigned long long>(chunk.offset), id.c_str(),
              static_cast<unsigned>(chunk.size), notes.empty() ? "" : "  ", notes.c_str());
  // Entries follow their parent directly. Their indent comes from their own depth field, not from
  // the recursion.
  for (const RiffChunk& entry : chunk.entries) printChunkLine(entry);
}

void printFormat(const RiffChunk& chunk) {
  const FormatFields format = decodeFormat(chunk);
  std::printf("  format chunk at offset %llu\n", static_cast<unsigned long long>(chunk.offset));
  std::printf("    tag              %s\n", formatTagText(format.tag).c_str());
  std::printf("    channels         %u\n", static_cast<unsigned>(format.channels));
  std::printf("    sample rate      %u Hz\n", static_cast<unsigned>(format.sampleRate));
  std::printf("    bytes per second %u\n", static_cast<unsigned>(format.bytesPerSecond));
  const std::optional<std::uint32_t> expected = expectedBlockAlign(format);
  // The stored value is questioned only where an expected one can be worked out. With 2 channels
  // of 16 bits, an expected 4 and a stored 6, the line shows both numbers; if they agree, or
  // nothing is expected, it shows the stored one alone.
  if (expected && *expected != format.blockAlign)
    std::printf("    block align      %s, but %s of %u bits make %u\n", plural(format.blockAlign, "byte").c_str(),
                plural(format.channels, "channel").c_str(), static_cast<unsigned>(format.bitsPerSample),
                static_cast<unsigned>(*expected));
  else
    std::printf("    block align      %s\n", plural(format.blockAlign, "byte").c_str());
  // Without hasBits the chunk is too short to hold the field, so bitsPerSample must not be shown
  // as if it had been read.
  if (format.hasBits)
    std::printf("    bits per sample  %u\n", static_cast<unsigned>(format.bitsPerSample));
  else
    std::printf("    bits per sample  none (the chunk ends before it)\n");
  // This tests whether the field is there, not its value: an extension size of 0 is still printed.
  if (format.extensionSize)
    std::printf("    extension size   %u\n", static_cast<unsigned>(*format.extensionSize));
  if (format.extensible) {
    std::printf("    valid bits       %u\n", static_cast<unsigned>(format.validBits));
    std::printf("    channel mask     0x%X (%s)\n", static_cast<unsigned>(format.channelMask),
                channelMaskNames(format.channelMask).c_str());
    std::printf("    sub-format       %s %s\n", subFormatName(format.subFormat).c_str(),
                common::guidText(format.subFormat).c_str());
  }
}

// Why a file is not walked as RIFF: it is none of the three forms, and no RIFF chunk
// stands in it further on (the module looks for one wherever it is).
std::optional<std::string> notRiff(const RiffWalk& walk) {
  // An empty result means the walk can be shown; text in it is the error to report.
  if (walk.form != RiffForm::None) return std::nullopt;
  for (const RiffChunk& chunk : walk.chunks)
    if (chunk.is("RIFF")) return std::nullopt;
  // Tested before the first bytes are quoted, since an empty file has none.
  if (walk.fileSize == 0) return "not a RIFF file: the file is empty";
  std::string hex;
  for (const char c : walk.head) {
    // Room for a space, two hex digits and the terminating zero. The first byte goes without the
    // space, so 4F 67 becomes "4F 67".
    char pair[4];
    // The cast matters where char is signed: the byte C2 would otherwise be widened to FFFFFFC2
    // and cut to fit the buffer.
    std::snprintf(pair, sizeof(pair), "%s%02X", hex.empty() ? "" : " ", static_cast<unsigned char>(c));
    hex += pair;
  }
  return "not a RIFF file: it begins with '" + printableId(walk.head) + "' (" + hex + "), not RIFF, RIFX or RF64";
}

void printText(const RiffWalk& walk) {
  std::printf("%s  %s, %s\n", printableText(walk.path).c_str(), plural(walk.fileSize, "byte").c_str(),
              riffFormWords(walk.form));
  // The widths repeat those in printChunkLine; change them together or the headings no longer
  // stand over their columns.
  std::printf("  %10s  %-10s %10s  %s\n", "offset", "chunk", "size", "notes");
  for (const RiffChunk& chunk : walk.chunks) printChunkLine(chunk);
  if (walk.chunks.empty()) std::printf("  no chunks\n");
  if (walk.cut()) std::printf("  %s\n", walkLimitWords(walk).c_str());
  if (walk.trailingBytes != 0)
    std::printf("  %s at the end, too few for a chunk header\n", plural(walk.trailingBytes, "byte").c_str());
  // A second pass, so that the details come after the whole table. It looks at top-level chunks
  // only, and a file with several format or data chunks gets a block or line for each.
  for (const RiffChunk& chunk : walk.chunks) {
    if (chunk.is("fmt ")) printFormat(chunk);
    // Declared and present are printed side by side because they differ in a cut file: 1000 bytes
    // declared with 600 present means 400 are missing.
    if (chunk.is("data"))
      std::printf("  sample data      from offset %llu: %s declared, %llu present\n",
                  static_cast<unsigned long long>(chunk.bodyOffset()), plural(chunk.bodySize(), "byte").c_str(),
                  static_cast<unsigned long long>(chunk.present));
  }
}

// The words go in through raw, which leaves them as JSON literals instead of quoted strings.
const char* jsonBool(bool value) { return value ? "true" : "false"; }

std::string formatJson(const RiffChunk& chunk) {
  const FormatFields format = decodeFormat(chunk);
  // The name is null for a tag that formatTagName does not know; the object then says "unknown",
  // and the number in "tag" still identifies the coding.
  const char* name = formatTagName(format.tag);
  JsonObject object;
  object.number("tag", format.tag)
      .text("name", name != nullptr ? name : "unknown")
      .number("channels", format.channels)
      .number("sampleRate", format.sampleRate)
      .number("bytesPerSecond", format.bytesPerSecond)
      .number("blockAlign", format.blockAlign);
  // From here on, members are left out when the chunk does not supply them, so a reader must test
  // for their presence and not expect 0.
  if (format.hasBits) object.number("bitsPerSample", format.bitsPerSample);
  // Written whenever it can be worked out, even if it equals blockAlign; the text output mentions
  // it only when the two differ.
  if (const std::optional<std::uint32_t> expected = expectedBlockAlign(format))
    object.number("expectedBlockAlign", *expected);
  if (format.extensionSize) object.number("extensionSize", *format.extensionSize);
  if (format.extensible)
    object.number("validBitsPerSample", format.validBits)
        .number("channelMask", format.channelMask)
        .text("speakers", channelMaskNames(format.channelMask))
        .text("subFormat", subFormatName(format.subFormat))
        .text("subFormatId", common::guidText(format.subFormat));
  return object.str();
}

// Builds the object for one chunk and, through its entries, for the chunks nested in it. The first
// eight members are there for every chunk, the others only where they apply.
std::string chunkJson(const RiffChunk& chunk) {
  JsonObject object;
  object.text("id", printableId(chunk.id))
      .number("offset", chunk.offset)
      .number("size", chunk.size)
      .number("present", chunk.present)
      .text("pad", padWords(chunk.pad))
      .raw("pastEnd", jsonBool(chunk.pastEnd()))
      .raw("pastLastPosition", jsonBool(chunk.pastLastPosition()))
      .raw("pastRiffEnd", jsonBool(chunk.pastRiffEnd));
  if (chunk.size64) object.number("size64", *chunk.size64);
  if (!chunk.form.empty()) object.text("form", printableId(chunk.form));
  if (chunk.cuePoint) object.number("cuePoint", *chunk.cuePoint);
  // INFO texts and cue point labels share this member; "cuePoint" beside it marks a label. The
  // text supplies its own JSON form, so it is added raw and not quoted a second time.
  if (chunk.infoEntry || chunk.cuePoint) object.raw("text", chunk.text.json());
  if (chunk.is("fmt ")) object.raw("format", formatJson(chunk));
  if (chunk.is("fact"))
    if (const std::optional<std::uint32_t> frames = factFrames(chunk)) object.number("frames", *frames);
  // A LIST chunk gets "entries" even when it holds none, so an empty list can be told from a chunk
  // of another kind.
  if (chunk.is("LIST")) {
    std::vector<std::string> entries;
    for (const RiffChunk& entry : chunk.entries) entries.push_back(chunkJson(entry));
    object.raw("entries", jsonArray(entries));
  }
  return object.str();
}

// The whole walk is put together in memory first and printed with a single newline at its end,
// which keeps the output to one object per line.
void printJson(const RiffWalk& walk) {
  std::vector<std::string> chunks;
  for (const RiffChunk& chunk : walk.chunks) chunks.push_back(chunkJson(chunk));
  std::printf("%s\n", JsonObject()
                          .name("path", walk.path)
                          .number("fileSize", walk.fileSize)
                          .text("form", riffFormName(walk.form))
                          .raw("chunks", jsonArray(chunks))
                          .number("trailingBytes", walk.trailingBytes)
                          .raw("chunkLimitReached", jsonBool(walk.chunkLimitReached))
                          .raw("entryLimitReached", jsonBool(walk.entryLimitReached))
                          .str()
                          .c_str());
}

int runChunks(const Invocation& invocation) {
  const Expected<std::unique_ptr<FileLister>> files = filesToWork(invocation.arguments, "chunks");
  if (!files) return files.failure().report();
  const bool json = invocation.arguments.has("--json");
  // Once a file has failed, the code stays kExitFileFailed; later files that succeed do not reset
  // it.
  int exitCode = kExitSuccess;
  bool first = true;
  ListedFile listed;
  while ((*files)->next(listed)) {
    // Refers into listed, which the next call refills, so it must not be kept beyond this round of
    // the loop.
    const std::string& path = listed.name;
    // The lister can fail on a name by itself. That counts as a failed file, and the names after
    // it are still worked through.
    if (listed.failure) {
      if (json)
        std::printf("%s\n", JsonObject().name("path", path).text("error", listed.failure->words).str().c_str());
      else
        listed.failure->report();
      exitCode = kExitFileFailed;
      continue;
    }
    // Only a regular file or - (standard input, through its copy) is walked.
    InputFile input(path);
    const Outcome opened = input.open();
    RiffWalk walk;
    if (opened) {
      walk = walkRiff(input.file(), path);
    }
    // notRiff is asked only about a walk that could read the file; for others the form and first
    // bytes say nothing about the content.
    const std::optional<std::string> none = opened && walk.opened() ? notRiff(walk) : std::nullopt;
    if (!opened || !walk.opened() || none) {
      // The three cases exclude each other: none is set only if both the open and the walk
      // succeeded, so the last wording is reached only when the walk itself could not read the
      // file.
      const std::string words = !opened ? opened.failure().words
                                : none  ? *none
                                        : "cannot open or read the file: " + walk.openError;
      // With --json the object says it all; stderr stays for what is not about one file.
      if (json)
        std::printf("%s\n", JsonObject().name("path", path).text("error", words).str().c_str());
      else
        failure(path, words).report();
      exitCode = kExitFileFailed;
      continue;
    }
    if (json) {
      printJson(walk);
    } else {
      // Blank lines go between listings, not before the first. As the flag is cleared only after a
      // successful listing, a bad file followed by two good ones gives one blank line, between the
      // good ones.
      if (!first) std::printf("\n");
      printText(walk);
    }
    first = false;
  }
  return exitCode;
}

}  // namespace

const Command& chunksCommand() {
  static const Command command{
      "chunks",
      "FILE...",
      "show the chunks a file is made of, read by wavhost itself",
      "Walks each file's chunks itself, without the module, and prints every chunk: its\n"
      "offset, id, declared size and notes (form type, INFO texts, pad bytes, a chunk\n"
      "that runs past the end), then the format chunk decoded and the sample data\n"
      "declared against the bytes present. FILE is a file, a folder or - for standard input.\n",
      {{"--json", nullptr, nullptr, "one JSON object per file, on one line: path, fileSize, trailingBytes\n"
        "and chunks [{id, offset, size, present, pad, pastEnd,\n"
        "pastLastPosition, form, text, format {...}, frames, entries [...]}]"},
       fileListOptions()[0],
       fileListOptions()[1]},
      "Example:\n"
      "  wavhost chunks song.wav\n",
      runChunks,
  };
  return command;
}

}  // namespace wavhost
