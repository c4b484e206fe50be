/*
 * Wraps POSIX calls for environment values, temporary files, copying, deletion and path handling.
 * Copying runs on descriptors that close themselves on every return path, and it checks both files
 * before it changes the destination's content. Temporary names are built with the same join
 * function that callers use for paths.
 */
#include "ZEMFileUtilities.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

const char* ZEMGetEnv(const char* name) { return name ? std::getenv(name) : nullptr; }

HRESULT ZEMGetTempDirectory(ZEMUnicodeString& directory) {
  const char* tmp = std::getenv("TMPDIR");
  directory = (tmp && *tmp) ? tmp : "/tmp";
  return S_OK;
}

HRESULT ZEMGetRealPath(const ZEMUnicodeString& path, ZEMUnicodeString*& result, int flags) {
  result = nullptr;
  if (flags != 0 || path.IsEmpty()) return E_FAIL;
  // With a null second argument, realpath allocates its answer with malloc, hence the free after
  // the text is copied.
  char* resolved = realpath(path.ConvertToChar(), nullptr);
  if (!resolved) return E_FAIL;
  result = new ZEMUnicodeString(resolved);
  std::free(resolved);
  return S_OK;
}

namespace {
// write may accept fewer bytes than asked, so the loop goes on from where it stopped: if 40000 of
// 65536 bytes are taken, the next call offers the remaining 25536.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : _Fd(fd) {}
  ~FileDescriptor() {
    if (_Fd >= 0) close(_Fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return _Fd; }
  // Reports a failed close, which the destructor cannot do. The member is set to -1 first, so that
  // the destructor does not close the same number again.
  bool CloseChecked() {
    int fd = _Fd;
    _Fd = -1;
    return close(fd) == 0;
  }

 private:
  int _Fd;
};
}  // namespace

namespace {
bool CopyBytes(int in, int out) {
  std::vector<char> block(1 << 16);
  for (;;) {
    ssize_t n = read(in, block.data(), block.size());
    if (n < 0) return false;
    // A read of 0 bytes is the end of the file, and the only successful way out.
    if (n == 0) return true;
    if (!WriteAll(out, block.data(), static_cast<size_t>(n))) return false;
  }
}
}  // namespace

int ZEMFCopy(const ZEMUnicodeString& source, const ZEMUnicodeString& destination, int overwrite) {
  FileDescriptor in(open(source.ConvertToChar(), O_RDONLY | O_CLOEXEC));
  struct stat from;
  if (in.Get() < 0 || fstat(in.Get(), &from) != 0 || !S_ISREG(from.st_mode)) return -1;
  // The destination is opened without truncation, so that a destination that
  // is the source itself is recognised before any byte of it is lost.
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (overwrite ? 0 : O_EXCL);
  // Mode 0600 applies only when the file is created; an existing destination keeps its
  // permissions.
  FileDescriptor out(open(destination.ConvertToChar(), flags, 0600));
  struct stat to;
  if (out.Get() < 0) return -1;
  // Device and inode together identify a file, so a hard link to the source is recognised as well
  // as the same path.
  if (fstat(out.Get(), &to) != 0 || !S_ISREG(to.st_mode) || (to.st_dev == from.st_dev && to.st_ino == from.st_ino))
    return -1;
  // With overwrite 0, O_EXCL lets the open succeed only by creating the file, so the unlink below
  // cannot remove one that was there before.
  bool created = !overwrite;
  // The close counts as part of the copy, since a write error may surface only there.
  if (ftruncate(out.Get(), 0) != 0 || !CopyBytes(in.Get(), out.Get()) || !out.CloseChecked()) {
    if (created) unlink(destination.ConvertToChar());
    return -1;
  }
  return 0;
}

HRESULT ZEMCreateTempFile(const ZEMUnicodeString& directory, const char* prefix, const char* suffix,
                          ZEMUnicodeString& path) {
  // mkstemps needs six X's just before the suffix, whose length it is told. Directory "/tmp",
  // prefix "a" and suffix ".xml" give "/tmp/aXXXXXX.xml" with length 4.
  std::string name = ZEMJoinPath(directory, prefix ? prefix : "").Utf8() + "XXXXXX";
  std::string tail = suffix ? suffix : "";
  name += tail;
  std::vector<char> pattern(name.begin(), name.end());
  pattern.push_back('\0');
  int fd = mkstemps(pattern.data(), static_cast<int>(tail.size()));
  if (fd < 0) return E_FAIL;
  // Only the name is handed on; the empty file stays and keeps that name taken.
  close(fd);
  path = pattern.data();
  return S_OK;
}

void ZEMSplitPath(const ZEMUnicodeString& path, ZEMUnicodeString& directory, ZEMUnicodeString& file) {
  const std::string& text = path.Utf8();
  // For "/a/b.txt" the cut is 2, giving "/a" and "b.txt"; for "/b" it is 0, giving "/" and "b".
  size_t cut = text.find_last_of("/\\");
  if (cut == std::string::npos) {
    directory = ZEMUnicodeString();
    file = path;
    return;
  }
  // A file at the root keeps its directory "/" (not the empty, relative one).
  directory = ZEMUnicodeString(std::string_view(text).substr(0, cut == 0 ? 1 : cut));
  file = ZEMUnicodeString(std::string_view(text).substr(cut + 1));
}

ZEMUnicodeString ZEMJoinPath(const ZEMUnicodeString& directory, const ZEMUnicodeString& file) {
  // Adding a separator to an empty directory would turn a relative name into one at the root.
  if (directory.IsEmpty()) return file;
  const std::string& dir = directory.Utf8();
  if (dir.back() == '/') return directory + file;
  return directory + "/" + file;
}

int ZEMDeleteFile(const ZEMUnicodeString& path) { return unlink(path.ConvertToChar()) == 0 ? 0 : -1; }
