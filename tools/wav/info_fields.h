// info's fields, declared once: each field's JSON key, the label of the text line that
// shows it, the chunk it is read from, and its words in the manual. The JSON object,
// --field, the text report's labels, the chunk bodies the walk keeps and the manual's
// list of fields are all made from these two tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wavhost {

// The chunks whose bodies the walk keeps, and how many of their first bytes:
// X(Name, "id", bytes kept, "what of it is read")
#define WAVHOST_KEPT_CHUNKS(X)                                                                 \
  X(Format, "fmt ", 18 + 256, "the format fields and up to 256 bytes of extension")           \
  X(Fact, "fact", 4, "the frame count")                                                       \
  X(Bext, "bext", 602 + 4096, "the fixed fields and the first 4096 bytes of coding history")  \
  X(Cue, "cue ", 4 + 24 * 1000, "the count and the first 1000 points")                        \
  X(Sampler, "smpl", 36 + 24 * 1000, "the fixed fields and the first 1000 loops")             \
  X(Instrument, "inst", 7, "the seven one-byte fields")                                        \
  X(Acid, "acid", 24, "the flags, root note, beats, meter and tempo")                          \
  X(Ixml, "iXML", 256 * 1024, "the first 256 KiB of the XML")                                  \
  X(Axml, "axml", 256 * 1024, "the first 256 KiB of the XML")

// The chunk a field is read from: one of the kept chunks, or one the walk reads
// otherwise (the data chunk's size, LIST entries), or none (the module's figures,
// the tool's own words).
enum class FieldChunk : std::uint8_t {
#define WAVHOST_CHUNK_ENUM(name, id, bytes, words) name,
  WAVHOST_KEPT_CHUNKS(WAVHOST_CHUNK_ENUM)
#undef WAVHOST_CHUNK_ENUM
  Data,
  List,
  None,
};

// X(Name, "jsonKey", "text label", chunk, "words for the manual"), in the order of
// the JSON object. The label is that of the text line that shows the field ("" where
// no line shows it alone).
#define WAVHOST_INFO_FIELDS(X)                                                                                     \
  X(Path, "path", "", None, "the file's name as given")                                                            \
  X(PathHex, "pathHex", "", None, "the name's bytes in lower-case hex, where the name is not UTF-8")               \
  X(Status, "status", "", None, "the outcome as a status in hex (\"0x00000000\" where the file was read)")         \
  X(StatusName, "statusName", "", None, "the outcome by name: ok, badWaveFile, fileAccess, ...")                   \
  X(Error, "error", "module", None, "why the file was not read, in words (a failed file only)")                    \
  X(Reason, "reason", "module", None, "the rule the module refuses the file by (a refused file only)")             \
  X(DataOffset, "dataOffset", "", None, "the module's description: where the sample data starts in its view")     \
  X(DataLength, "dataLength", "", None, "the module's description: the sample data's length")                     \
  X(SoundStart, "soundStart", "", None, "the module's description: the first byte of sound")                      \
  X(SoundEnd, "soundEnd", "", None, "the module's description: the end of the sound")                             \
  X(FrameCount, "frameCount", "frames", None, "the module's frame count")                                          \
  X(SampleRate, "sampleRate", "sample rate", Format, "frames per second")                                          \
  X(BytesPerSecond, "bytesPerSecond", "bytes per second", Format, "bytes per second as the format declares them")  \
  X(BitsPerSample, "bitsPerSample", "bits per sample", Format, "bits per sample as the format declares them")      \
  X(BytesPerSample, "bytesPerSample", "", None, "the module's description: bytes per sample")                      \
  X(ChannelCount, "channelCount", "channels", Format, "channels")                                                  \
  X(BlockAlign, "blockAlign", "block align", Format, "the block align in bytes")                                   \
  X(EncodingId, "encodingId", "", None, "the module's description: the encoding's GUID")                           \
  X(TransferFormatId, "transferFormatId", "", None, "the module's description: the transfer format's GUID")        \
  X(FormatExtension, "formatExtension", "extension", None, "the format extension the module keeps, in hex")        \
  X(FileDataOffset, "fileDataOffset", "data", None, "the sample data's offset in the file, as the module reads it") \
  X(FileDataLength, "fileDataLength", "data", None, "the sample data's length, as the module reads it")            \
  X(CompressionId, "compressionId", "encoding", None, "the module's compression GUID (all zeros for PCM)")         \
  X(Form, "form", "form", None, "RIFF, RIFX or RF64 (also for BW64)")                                              \
  X(FormatTag, "formatTag", "format", Format, "the format tag")                                                     \
  X(FormatName, "formatName", "format", Format, "the format tag's name")                                            \
  X(SubFormat, "subFormat", "format", Format, "an extensible file's sub-format by name")                            \
  X(SubFormatId, "subFormatId", "", Format, "an extensible file's sub-format GUID")                                 \
  X(ValidBitsPerSample, "validBitsPerSample", "", Format, "an extensible file's valid bits")                        \
  X(ChannelMask, "channelMask", "", Format, "an extensible file's speakers, as a number")                           \
  X(SampleFormat, "sampleFormat", "sample format", Format, "the samples in words: signed 16-bit, A-law, ...")       \
  X(Layout, "layout", "channels", Format, "the speaker layout's name: mono, stereo, 5.1, ...")                      \
  X(BitRate, "bitRate", "bit rate", Format, "bits per second (bytes per second × 8)")                              \
  X(DurationSeconds, "durationSeconds", "duration", None, "the module's frame count over the rate")                 \
  X(DeclaredDataBytes, "declaredDataBytes", "", Data, "the data size the file declares")                           \
  X(PresentBytes, "presentBytes", "", Data, "the part of the declared data the file holds")                         \
  X(PresentFrames, "presentFrames", "frames", Data, "the frames the file holds (the headline)")                    \
  X(PresentSeconds, "presentSeconds", "duration", Data, "the duration of the frames the file holds")               \
  X(FramesFrom, "framesFrom", "frames", Data, "what tells the frames: bytes, blocks, fact or bits")                 \
  X(DecodedFrames, "decodedFrames", "", Data, "what a block codec's blocks present decode to")                      \
  X(FactFrames, "factFrames", "", Fact, "the fact chunk's frame count")                                             \
  X(FileSize, "fileSize", "file size", None, "the file's size in bytes")                                            \
  X(Tags, "tags", "", List, "LIST INFO texts and bext fields by name (timeReference a number)")                     \
  X(CuePoints, "cuePoints", "cue point", Cue,                                                                       \
    "id, frame, and from LIST adtl label, note, text, length and purpose")                                          \
  X(CodingHistory, "codingHistory", "coding history", Bext, "the bext chunk's coding history, a line each")         \
  X(Sampler, "sampler", "sampler", Sampler,                                                                         \
    "smpl: unityNote, pitchFraction, fineTuneCents, samplePeriod and loops (id, type, start, end, count)")          \
  X(Instrument, "instrument", "instrument", Instrument,                                                             \
    "inst: unshiftedNote, fineTuneCents, gainDecibels, lowNote, highNote, lowVelocity, highVelocity")               \
  X(Acid, "acid", "acid", Acid, "acid: flags by name, rootNote, beats, meter and tempo")                            \
  X(Ixml, "ixml", "iXML", Ixml, "the iXML chunk's text, whole (its first line in the text report)")                 \
  X(Axml, "axml", "axml", Axml, "the axml chunk's text, whole (its first line in the text report)")                 \
  X(SoundMd5, "soundMd5", "sound MD5", Data, "with --md5: the MD5 of the sample data extract writes, in hex")       \
  X(Warnings, "warnings", "warning", None, "what cannot be taken at its word, a sentence each")

enum class InfoField : std::uint8_t {
#define WAVHOST_FIELD_ENUM(name, key, label, chunk, words) name,
  WAVHOST_INFO_FIELDS(WAVHOST_FIELD_ENUM)
#undef WAVHOST_FIELD_ENUM
};

struct InfoFieldRow {
  InfoField field;
  std::string_view key;
  std::string_view label;
  FieldChunk chunk;
  std::string_view words;
};

inline constexpr InfoFieldRow kInfoFields[] = {
#define WAVHOST_FIELD_ROW(name, key, label, chunk, words) {InfoField::name, key, label, FieldChunk::chunk, words},
    WAVHOST_INFO_FIELDS(WAVHOST_FIELD_ROW)
#undef WAVHOST_FIELD_ROW
};

struct KeptChunkRow {
  FieldChunk chunk;
  std::string_view id;
  std::uint32_t bytes;
  std::string_view words;
};

inline constexpr KeptChunkRow kKeptChunks[] = {
#define WAVHOST_CHUNK_ROW(name, id, bytes, words) {FieldChunk::name, id, bytes, words},
    WAVHOST_KEPT_CHUNKS(WAVHOST_CHUNK_ROW)
#undef WAVHOST_CHUNK_ROW
};

constexpr const InfoFieldRow& infoFieldRow(InfoField field) { return kInfoFields[static_cast<std::size_t>(field)]; }
constexpr std::string_view infoKey(InfoField field) { return infoFieldRow(field).key; }
constexpr std::string_view infoLabel(InfoField field) { return infoFieldRow(field).label; }

// The chunk id a field is read from ("data", "LIST", a kept chunk's id, or "").
constexpr std::string_view fieldChunkId(FieldChunk chunk) {
  for (const KeptChunkRow& row : kKeptChunks)
    if (row.chunk == chunk) return row.id;
  return chunk == FieldChunk::Data ? "data" : chunk == FieldChunk::List ? "LIST" : "";
}

// How many bytes of a chunk's body the walk keeps: 0 for a chunk no field reads.
constexpr std::uint32_t keptBytes(std::string_view id) {
  for (const KeptChunkRow& row : kKeptChunks)
    if (row.id == id) return row.bytes;
  return 0;
}

// The rows are in the order of the enum, and each kept chunk is read by a field.
constexpr bool fieldTablesAgree() {
  for (std::size_t i = 0; i < std::size(kInfoFields); ++i)
    if (static_cast<std::size_t>(kInfoFields[i].field) != i) return false;
  for (const KeptChunkRow& row : kKeptChunks) {
    bool read = false;
    for (const InfoFieldRow& field : kInfoFields) read = read || field.chunk == row.chunk;
    if (!read) return false;
  }
  return true;
}
static_assert(fieldTablesAgree(), "a kept chunk that no field reads, or a row out of order");

}  // namespace wavhost
