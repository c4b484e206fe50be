// ZEMKovexImportManager: the import manager on a ZIP archive read with libzip.
#pragma once

#include <mutex>
#include <string>

#include "ZEMIKovexImportManager.h"

// Declared here rather than by including zip.h, so files that include this header need no libzip
// headers. The typedef repeats libzip's own, which C++ allows as long as both name the same type.
struct zip;
struct zip_stat;
typedef struct zip_stat zip_stat_t;

// Also the base of ZEMKovexLocalImportManager, which falls back on these entry readers when it has
// no manager to delegate to, so a change in their behaviour reaches both classes.
class ZEMKovexImportManager : public ZEMIKovexImportManager {
 public:
  // 2,147,483,648 bytes (2 GiB). The cast comes before the shift because 2 << 30 does not fit in a
  // 32-bit int.
  static constexpr uint64_t kDefaultEntrySizeLimit = uint64_t(2) << 30;
  static constexpr uint64_t kDefaultInflationRatioLimit = 200;
  // 8,388,608 bytes (8 MiB). SetInflationRatioLimit takes this floor and the ratio together.
  static constexpr uint64_t kDefaultInflationSizeFloor = uint64_t(8) << 20;
  static constexpr uint64_t kDefaultRootDocumentSizeLimit = uint64_t(1) << 30;
  static constexpr uint64_t kDefaultElementDepthLimit = 1000;

  ZEMKovexImportManager() = default;
  // A copy would hold the same raw _Archive handle a second time; CopySettingsFrom passes on the
  // settings alone.
  ZEMKovexImportManager(const ZEMKovexImportManager&) = delete;
  ZEMKovexImportManager& operator=(const ZEMKovexImportManager&) = delete;

  // Overriding one QueryInterface hides the base class's other overloads, which the using
  // declaration below makes visible again.
  HRESULT QueryInterface(const ZEMIID& iid, void** object) override;
  using ZEMBaseUnknown::QueryInterface;
  const ZEMMetaObject* GetMetaObject() const override;
  static const ZEMMetaObject* MetaObject();

  HRESULT LoadArchive(const ZEMUnicodeString& path) override;
  HRESULT GetXmlEntry(const ZEMUnicodeString& name, ZEMLightXmlElementItf*& root) override;
  // length is an unsigned int while the private readers count in size_t. The default limit of
  // 2,147,483,648 bytes fits in 32 bits; sizes above 4,294,967,295 do not.
  HRESULT GetEntryBuffer(const ZEMUnicodeString& name, unsigned char*& bytes, unsigned int& length) override;
  HRESULT GetTextureImage(const ZEMUnicodeString& name, ZEMBaseUnknown*& image) override;
  unsigned int GetEntryCount() override;
  HRESULT GetEntryName(unsigned int index, ZEMUnicodeString& name) override;
  HRESULT GetEntryTime(unsigned int index, int64_t& time) override;
  void SetEntrySizeLimit(uint64_t bytes) override;
  uint64_t GetEntrySizeLimit() const override;
  ZEMIKovexImportManager* CreateDocumentManager() override;
  void SetInflationRatioLimit(uint64_t ratio, uint64_t sizeFloor) override;
  uint64_t GetInflationRatioLimit() const override;
  uint64_t GetInflationSizeFloor() const override;
  void SetRootDocumentSizeLimit(uint64_t bytes) override;
  uint64_t GetRootDocumentSizeLimit() const override;
  void SetElementDepthLimit(uint64_t levels) override;
  uint64_t GetElementDepthLimit() const override;
  HRESULT GetRootXmlEntry(const ZEMUnicodeString& name, ZEMLightXmlElementItf*& root) override;
  // Answers a reference to the member itself, so a caller that needs this text after a later
  // failure copies it first.
  const ZEMUnicodeString& GetLastFailureDetail() const override { return _FailureDetail; }
  void SetLastFailureDetail(const ZEMUnicodeString& detail) override;
  void SetDocumentFolder(const ZEMUnicodeString& folder) override;

  // The path of the open archive; empty when none is open.
  ZEMUnicodeString GetArchivePath() const;

 protected:
  // Protected, so outside code cannot delete a manager or place one on the stack; it gives back
  // its reference with Release.
  ~ZEMKovexImportManager() override;

 private:
  void CloseArchive();
  HRESULT ReadArchiveEntry(int64_t index, uint64_t limit, unsigned char*& bytes, size_t& length) const;
  HRESULT InflateWhole(const zip_stat_t& stat, const std::string& name, unsigned char*& bytes, size_t& length) const;
  HRESULT ReadFile(const ZEMUnicodeString& path, uint64_t limit, unsigned char*& bytes, size_t& length) const;
  HRESULT ReadEntry(const ZEMUnicodeString& name, uint64_t limit, unsigned char*& bytes, size_t& length) const;
  HRESULT ReadXmlEntry(const ZEMUnicodeString& name, uint64_t limit, ZEMLightXmlElementItf*& root);
  // The limit that decided a size refusal, in words.
  const char* LimitName(uint64_t limit) const;
  // Records the cause of a failure and answers status.
  HRESULT Fail(HRESULT status, const std::string& detail) const;

  // Copies what CreateDocumentManager hands on: every setting, no archive.
  void CopySettingsFrom(const ZEMKovexImportManager& other);

  zip* _Archive = nullptr;
  ZEMUnicodeString _ArchivePath;
  uint64_t _EntrySizeLimit = kDefaultEntrySizeLimit;
  uint64_t _InflationRatioLimit = kDefaultInflationRatioLimit;
  uint64_t _InflationSizeFloor = kDefaultInflationSizeFloor;
  uint64_t _RootDocumentSizeLimit = kDefaultRootDocumentSizeLimit;
  uint64_t _ElementDepthLimit = kDefaultElementDepthLimit;
  ZEMUnicodeString _DocumentFolder;
  // Mutable so that Fail, a const method, can write it.
  mutable ZEMUnicodeString _FailureDetail;
  // One thread at a time in the archive (libzip's handle is not shared
  // safely) and in the settings; recursive, as operations call each other.
  mutable std::recursive_mutex _Lock;
};
