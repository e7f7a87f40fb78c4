// The file a command reads: a regular file named on the command line, or "-" for
// standard input. Anything else (a FIFO, a device, a folder) is refused at once, without
// opening it, so that nothing blocks. Standard input is read before anything reads
// it: into a temporary file of the tool's own, removed at the end and on interruption,
// which every reader (the module, the tool's own walk of the chunks) then reads by its
// name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "host/status.h"
#include "standin/ref.h"
#include "standin/sources.h"
#include "tools/files/native_file.h"

namespace wavhost {

class InputFile {
 public:
  explicit InputFile(std::string name);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Checks the name and, for "-", reads standard input. Answers 0, or the file-access
  // status with the reason in failureWords().
  wavread::Status open();
  const std::string& name() const { return name_; }
  bool isStandardInput() const { return name_ == "-"; }
  // The named file's facts at open() (nothing for standard input).
  const std::optional<FileFacts>& facts() const { return facts_; }

  // Whether the named file is now shorter than at open(): cut short while it was read,
  // also before the module's stream opened it (which then saw a file cut short).
  bool shrank() const;

  // The name to read the bytes by: the file's, or that of standard input's copy.
  const std::string& path() const { return spillPath_.empty() ? name_ : spillPath_; }

  // A new source over the bytes for the module's reader; `map` false has its streams
  // read with positioned reads only.
  standin::Ref<standin::HostSource> source(bool map = true) const;

  // The words for a failure of reading it: the status in words, with the reason when
  // the file could not be opened or read (refused, missing, cut short meanwhile).
  std::string failureWords(wavread::Status status) const;
  // The same followed by the status in hex.
  std::string failureText(wavread::Status status) const;

 private:
  std::string accessReason() const;
  bool readStandardInput();
  std::FILE* createSpill();

  std::string name_;
  std::optional<FileFacts> facts_;
  std::string refusal_;
  std::string spillPath_;  // standard input's copy
};

}  // namespace wavhost
