// Environment and file utilities of the foundation layer (POSIX).
#pragma once

#include "ZEMStatus.h"
#include "ZEMUnicodeString.h"

// Value of the environment variable, or null when it is not defined.
const char* ZEMGetEnv(const char* name);

// The platform's temporary directory: $TMPDIR when set and not empty, else "/tmp".
HRESULT ZEMGetTempDirectory(ZEMUnicodeString& directory);

// Resolves path to its absolute, canonical form (symbolic links followed).
// On S_OK, result is a new string the caller deletes; on failure (the path
// does not name an existing file) result is null and E_FAIL is answered.
// flags is reserved and must be 0.
HRESULT ZEMGetRealPath(const ZEMUnicodeString& path, ZEMUnicodeString*& result, int flags);

// Copies the regular file source to destination. overwrite 1 replaces the
// content of an existing destination, 0 refuses one. A destination that is a
// symbolic link, or the source itself, is refused untouched; a destination
// created here is removed again when the copy fails. A new destination is
// readable by the owner only. Answers 0, or -1 on any failure.
int ZEMFCopy(const ZEMUnicodeString& source, const ZEMUnicodeString& destination, int overwrite);

// Creates a new, empty file with a unique name in directory (exclusively,
// readable by the owner only); its name starts with prefix and ends with
// suffix. On S_OK, path names it; the caller removes it with ZEMDeleteFile.
HRESULT ZEMCreateTempFile(const ZEMUnicodeString& directory, const char* prefix, const char* suffix,
                          ZEMUnicodeString& path);

// Splits path at its last "/" (or "\\"): the directory without the
// separator ("/" itself for a file at the root), and the file name. A path
// without separator is all file name.
void ZEMSplitPath(const ZEMUnicodeString& path, ZEMUnicodeString& directory, ZEMUnicodeString& file);

// Joins a directory and a file name with the platform's separator.
ZEMUnicodeString ZEMJoinPath(const ZEMUnicodeString& directory, const ZEMUnicodeString& file);

// Removes the file. Answers 0, or -1 when it could not be removed.
int ZEMDeleteFile(const ZEMUnicodeString& path);
