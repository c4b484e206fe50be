// Files the tool writes appear whole or not at all: the bytes go to a
// temporary file beside the target, which is renamed onto the target only
// once everything was written and flushed. A failed write (full disk, no
// permission, an error of the producer) leaves the target as it was and no
// temporary file behind. A target that is a device or a pipe (/dev/null) is
// written in place.
#pragma once

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <string>

class KovexAtomicFile {
 public:
  KovexAtomicFile() = default;
  KovexAtomicFile(const KovexAtomicFile&) = delete;
  KovexAtomicFile& operator=(const KovexAtomicFile&) = delete;
  ~KovexAtomicFile();  // removes the temporary file unless committed

  // Creates the temporary file beside target; false with error when it cannot be created.
  bool Open(const std::string& target, std::string& error);
  std::ostream& Stream() { return _Stream; }
  // Flushes, closes and renames onto the target; false with error (and the
  // temporary file removed) when any write failed.
  bool Commit(std::string& error);
  // Removes the temporary file; the target stays as it was.
  void Abandon();

  const std::string& GetTarget() const { return _Target; }

 private:
  std::string _Target;
  std::string _Temporary;
  bool _Direct = false;  // the target is no regular file: written in place
  std::ofstream _Stream;
};

// A temporary file for scratch data, created in folder (the system's
// temporary folder when empty) under a unique name and removed at once, so
// that it disappears with the process whatever happens.
class KovexScratchFile {
 public:
  KovexScratchFile() = default;
  KovexScratchFile(const KovexScratchFile&) = delete;
  KovexScratchFile& operator=(const KovexScratchFile&) = delete;
  ~KovexScratchFile();

  bool Open(const std::string& folder, std::string& error);
  // Appends bytes; false once a write failed.
  bool Write(const void* bytes, size_t length);
  size_t GetSize() const { return _Size; }
  bool Good() const { return _File != nullptr && _Good; }
  // Copies the whole content to out; false when reading or writing failed.
  bool CopyTo(std::ostream& out);

 private:
  std::FILE* _File = nullptr;
  size_t _Size = 0;
  bool _Good = true;
};

// Writes length bytes to path through a KovexAtomicFile.
bool KovexWriteFileWhole(const std::string& path, const void* bytes, size_t length, std::string& error);

// The folder a path lies in ("." for a bare name).
std::string KovexFolderOf(const std::string& path);
