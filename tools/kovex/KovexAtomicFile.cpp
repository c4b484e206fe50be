// Temporary files beside their target, renamed on success, and scratch files
// that vanish with the process.
#include "KovexAtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

std::string SystemError(int error) { return std::strerror(error); }

// Creates a file of a unique name from the pattern (ending in XXXXXX); the
// descriptor is open, the name returned in pattern.
int MakeUnique(std::string& pattern) {
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int descriptor = mkstemp(name.data());
  if (descriptor >= 0) pattern = name.data();
  return descriptor;
}

}  // namespace

std::string KovexFolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

KovexAtomicFile::~KovexAtomicFile() { Abandon(); }

bool KovexAtomicFile::Open(const std::string& target, std::string& error) {
  Abandon();
  _Target = target;
  // A device, a pipe or a socket (/dev/null, /dev/stdout) is written as it
  // is: renaming a file onto it would replace it.
  struct stat existing;
  if (stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    if (S_ISDIR(existing.st_mode)) {
      error = SystemError(EISDIR);
      return false;
    }
    _Direct = true;
    _Stream.open(target, std::ios::binary | std::ios::trunc);
    if (!_Stream) {
      error = SystemError(errno);
      _Direct = false;
      return false;
    }
    return true;
  }
  size_t slash = target.find_last_of('/');
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string pattern = KovexFolderOf(target) + "/." + base + ".XXXXXX";
  int descriptor = MakeUnique(pattern);
  if (descriptor < 0) {
    error = SystemError(errno);
    return false;
  }
  // The permissions a new file gets from the umask, as a plain open would give.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(descriptor, 0666 & ~mask);
  close(descriptor);
  _Temporary = pattern;
  _Stream.open(_Temporary, std::ios::binary | std::ios::trunc);
  if (!_Stream) {
    error = SystemError(errno);
    Abandon();
    return false;
  }
  return true;
}

bool KovexAtomicFile::Commit(std::string& error) {
  // A write that failed before (a large one goes straight to the file) left its reason in errno.
  int earlierError = _Stream ? 0 : errno;
  if (_Direct) {
    errno = 0;
    _Stream.flush();
    bool written = static_cast<bool>(_Stream);
    _Stream.close();
    _Direct = false;
    if (written && !_Stream.fail()) return true;
    int writeError = earlierError ? earlierError : errno;
    error = writeError ? SystemError(writeError) : "the file could not be written whole";
    return false;
  }
  if (_Temporary.empty()) {
    error = "not open";
    return false;
  }
  errno = 0;
  _Stream.flush();
  bool written = static_cast<bool>(_Stream);
  _Stream.close();
  written = written && !_Stream.fail();
  int writeError = earlierError ? earlierError : errno;
  if (written) {
    // Data on the disk before the name points at it.
    int descriptor = open(_Temporary.c_str(), O_RDONLY);
    if (descriptor >= 0) {
      written = fsync(descriptor) == 0 || errno == EINVAL;
      close(descriptor);
    }
  }
  if (!written) {
    error = writeError ? SystemError(writeError) : "the file could not be written whole";
    Abandon();
    return false;
  }
  if (std::rename(_Temporary.c_str(), _Target.c_str()) != 0) {
    error = SystemError(errno);
    Abandon();
    return false;
  }
  _Temporary.clear();
  return true;
}

void KovexAtomicFile::Abandon() {
  if (_Stream.is_open()) _Stream.close();
  _Direct = false;
  if (!_Temporary.empty()) std::remove(_Temporary.c_str());
  _Temporary.clear();
}

KovexScratchFile::~KovexScratchFile() {
  if (_File) std::fclose(_File);
}

bool KovexScratchFile::Open(const std::string& folder, std::string& error) {
  std::string where = folder;
  if (where.empty()) {
    std::error_code ignored;
    where = std::filesystem::temp_directory_path(ignored).string();
    if (where.empty()) where = "/tmp";
  }
  std::string pattern = where + "/.kovex-scratch.XXXXXX";
  int descriptor = MakeUnique(pattern);
  if (descriptor < 0) {
    error = SystemError(errno);
    return false;
  }
  std::remove(pattern.c_str());
  _File = fdopen(descriptor, "w+b");
  if (!_File) {
    error = SystemError(errno);
    close(descriptor);
    return false;
  }
  return true;
}

bool KovexScratchFile::Write(const void* bytes, size_t length) {
  if (!_File || !_Good) return false;
  if (length && std::fwrite(bytes, 1, length, _File) != length) _Good = false;
  _Size += length;
  return _Good;
}

bool KovexScratchFile::CopyTo(std::ostream& out) {
  if (!Good() || std::fflush(_File) != 0 || std::fseek(_File, 0, SEEK_SET) != 0) return false;
  std::vector<char> chunk(1 << 20);
  size_t left = _Size;
  while (left > 0) {
    size_t read = std::fread(chunk.data(), 1, std::min(chunk.size(), left), _File);
    if (read == 0) return false;
    out.write(chunk.data(), static_cast<std::streamsize>(read));
    if (!out) return false;
    left -= read;
  }
  std::fseek(_File, 0, SEEK_END);
  return true;
}

bool KovexWriteFileWhole(const std::string& path, const void* bytes, size_t length, std::string& error) {
  KovexAtomicFile file;
  if (!file.Open(path, error)) return false;
  file.Stream().write(static_cast<const char*>(bytes), static_cast<std::streamsize>(length));
  return file.Commit(error);
}
