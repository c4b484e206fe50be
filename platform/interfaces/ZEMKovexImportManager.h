// ZEMKovexImportManager: the import manager on a ZIP archive read with libzip.
#pragma once

#include <mutex>
#include <string>

#include "ZEMIKovexImportManager.h"

struct zip;

class ZEMKovexImportManager : public ZEMIKovexImportManager {
 public:
  static constexpr uint64_t kDefaultEntrySizeLimit = uint64_t(2) << 30;

  ZEMKovexImportManager() = default;
  ZEMKovexImportManager(const ZEMKovexImportManager&) = delete;
  ZEMKovexImportManager& operator=(const ZEMKovexImportManager&) = delete;

  HRESULT QueryInterface(const ZEMIID& iid, void** object) override;
  using ZEMBaseUnknown::QueryInterface;
  const ZEMMetaObject* GetMetaObject() const override;
  static const ZEMMetaObject* MetaObject();

  HRESULT LoadArchive(const ZEMUnicodeString& path) override;
  HRESULT GetXmlEntry(const ZEMUnicodeString& name, ZEMLightXmlElementItf*& root) override;
  HRESULT GetEntryBuffer(const ZEMUnicodeString& name, unsigned char*& bytes, unsigned int& length) override;
  HRESULT GetTextureImage(const ZEMUnicodeString& name, ZEMBaseUnknown*& image) override;
  unsigned int GetEntryCount() override;
  HRESULT GetEntryName(unsigned int index, ZEMUnicodeString& name) override;
  HRESULT GetEntryTime(unsigned int index, int64_t& time) override;
  void SetEntrySizeLimit(uint64_t bytes) override;
  uint64_t GetEntrySizeLimit() const override;
  ZEMIKovexImportManager* CreateDocumentManager() override;
  const ZEMUnicodeString& GetLastFailureDetail() const override { return _FailureDetail; }
  void SetLastFailureDetail(const ZEMUnicodeString& detail) override;
  void SetDocumentFolder(const ZEMUnicodeString& folder) override;

  // The path of the open archive; empty when none is open.
  ZEMUnicodeString GetArchivePath() const;

 protected:
  ~ZEMKovexImportManager() override;

 private:
  void CloseArchive();
  HRESULT ReadArchiveEntry(int64_t index, unsigned char*& bytes, size_t& length) const;
  HRESULT ReadFile(const ZEMUnicodeString& path, unsigned char*& bytes, size_t& length) const;
  HRESULT ReadEntry(const ZEMUnicodeString& name, unsigned char*& bytes, size_t& length) const;
  // Records the cause of a failure and answers status.
  HRESULT Fail(HRESULT status, const std::string& detail) const;

  // Copies what CreateDocumentManager hands on: every setting, no archive.
  void CopySettingsFrom(const ZEMKovexImportManager& other);

  zip* _Archive = nullptr;
  ZEMUnicodeString _ArchivePath;
  uint64_t _EntrySizeLimit = kDefaultEntrySizeLimit;
  ZEMUnicodeString _DocumentFolder;
  mutable ZEMUnicodeString _FailureDetail;
  // One thread at a time in the archive (libzip's handle is not shared
  // safely) and in the settings; recursive, as operations call each other.
  mutable std::recursive_mutex _Lock;
};
