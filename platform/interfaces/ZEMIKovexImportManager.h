// ZEMIKovexImportManager: reads the entries of a Kovex archive. Reference
// counted; Release gives back one reference.
#pragma once

#include <cstdint>

#include "ZEMBaseUnknown.h"
#include "ZEMLightXmlElementItf.h"
#include "ZEMStatusNames.h"
#include "ZEMUnicodeString.h"

extern const ZEMIID IID_ZEMIKovexImportManager;

// The statuses of the import manager (ZEMStatusNames.h): ZEM_E_ENTRY_UNREADABLE
// (no entry of that name, or its bytes could not be read: corrupt, truncated,
// encrypted, larger than the entry size limit), ZEM_E_ENTRY_NOT_XML (read but
// not well-formed XML), ZEM_E_NOT_AN_ARCHIVE (not a readable ZIP archive),
// ZEM_E_NAME_OUTSIDE_FOLDER (a name that leaves the document folder).

class ZEMIKovexImportManager : public ZEMBaseUnknown {
 public:
  // Opens the ZIP archive at path, closing the one open before. S_OK when
  // its entries can now be requested by name; any other status leaves no
  // archive open.
  virtual HRESULT LoadArchive(const ZEMUnicodeString& path) = 0;

  // Parses the named entry. While an archive is open, the name is looked up
  // exactly among its entries and nowhere else. With no archive open (a
  // plain XML document was opened), the name is the path of a file: read
  // relative to the document folder when one is set (SetDocumentFolder),
  // where a name that leaves it (absolute, or with a ".." part) is refused
  // with ZEM_E_NAME_OUTSIDE_FOLDER; read as given while none is set.
  // On S_OK, root is the document element; the caller owns the tree and
  // deletes it. On failure the status is negative and root is a new empty
  // element (no tag, no text, no child), also owned by the caller, so that
  // "unreadable" and "empty" are one case to every reader.
  virtual HRESULT GetXmlEntry(const ZEMUnicodeString& name, ZEMLightXmlElementItf*& root) = 0;

  // The raw bytes of the named entry (looked up as by GetXmlEntry). On S_OK,
  // bytes is a malloc block of length bytes (at least one byte is allocated,
  // even for an empty entry) that the caller frees with free; on failure
  // bytes is null and length 0.
  virtual HRESULT GetEntryBuffer(const ZEMUnicodeString& name, unsigned char*& bytes, unsigned int& length) = 0;

  // The image stored under name, as a ZEMPixelImage with one reference that
  // the caller releases; null and a negative status when there is none.
  virtual HRESULT GetTextureImage(const ZEMUnicodeString& name, ZEMBaseUnknown*& image) = 0;

  // Number of entries of the open archive; 0 with none open.
  virtual unsigned int GetEntryCount() = 0;
  // Name of the entry at index (from 0); E_INVALIDARG past the end.
  virtual HRESULT GetEntryName(unsigned int index, ZEMUnicodeString& name) = 0;
  // Modification time of the entry at index, in seconds since 1970-01-01,
  // as libzip reports it (the DOS date and time of the entry read as local
  // time); E_INVALIDARG past the end.
  virtual HRESULT GetEntryTime(unsigned int index, int64_t& time) = 0;

  // Largest entry, in bytes, that is read into memory (default 2 GiB, at
  // most 4 GiB - 1); a larger entry reads as unreadable.
  virtual void SetEntrySizeLimit(uint64_t bytes) = 0;
  virtual uint64_t GetEntrySizeLimit() const = 0;

  // The cause of the last operation's failure in words, with the path or
  // entry it concerns: the system's error text, libzip's error, the XML
  // error with entry name, line, column and byte offset, the size limit
  // that was hit. Empty when the last operation succeeded or no cause is known.
  virtual const ZEMUnicodeString& GetLastFailureDetail() const = 0;
  // Lets a layer above record a cause of its own (a budget it hit, say).
  virtual void SetLastFailureDetail(const ZEMUnicodeString& detail) = 0;

  // The folder of the plain document being read (see GetXmlEntry); empty
  // for none. Opening an archive clears it.
  virtual void SetDocumentFolder(const ZEMUnicodeString& folder) = 0;

  // Reading limits against hostile archives; a hit reads as
  // ZEM_E_ENTRY_UNREADABLE, as a larger entry does.
  // - Inflation ratio: an entry of an archive that inflates to more than
  //   the size floor (default 8 MiB) may hold at most ratio times its
  //   compressed size (default 200).
  // - Root document: the largest root document GetRootXmlEntry reads
  //   (default 1 GiB; the entry size limit applies too).
  // - Element depth: the deepest element nesting GetXmlEntry and
  //   GetRootXmlEntry accept (default 1000 levels, the document element
  //   counting as 1; 0 for no limit); a deeper document is refused with
  //   ZEM_E_ENTRY_NOT_XML.
  virtual void SetInflationRatioLimit(uint64_t ratio, uint64_t sizeFloor) = 0;
  virtual uint64_t GetInflationRatioLimit() const = 0;
  virtual uint64_t GetInflationSizeFloor() const = 0;
  virtual void SetRootDocumentSizeLimit(uint64_t bytes) = 0;
  virtual uint64_t GetRootDocumentSizeLimit() const = 0;
  virtual void SetElementDepthLimit(uint64_t levels) = 0;
  virtual uint64_t GetElementDepthLimit() const = 0;
  // GetXmlEntry for the document that is opened, under the root document
  // size limit.
  virtual HRESULT GetRootXmlEntry(const ZEMUnicodeString& name, ZEMLightXmlElementItf*& root) = 0;

  // A new manager for the entries of one document: this manager's settings
  // (the limits), no archive open. A parser that opens a document by path
  // reads all of it through one of its own, so that what other parsers (or
  // the host) load later changes nothing it reads. The caller owns one
  // reference.
  virtual ZEMIKovexImportManager* CreateDocumentManager() = 0;

 protected:
  ~ZEMIKovexImportManager() override = default;
};
