// Factories of import managers.
#pragma once

#include "ZEMIKovexImportManager.h"

class ZEMKovexImportManagerFactory {
 public:
  // Hands out the process-wide manager with one more reference, which the
  // caller gives back with Release; null (and S_FALSE) when none exists.
  static HRESULT GetKovexImportManager(ZEMIKovexImportManager*& manager);
  // Creates the process-wide manager; S_FALSE when it exists already.
  static HRESULT CreateKovexImportManager();
  // Gives back the factory's own reference and forgets the manager; it is
  // destroyed when the last holder releases it. S_FALSE when none exists.
  static HRESULT ReleaseKovexImportManager();
};

class ZEMKovexLocalImportManagerFactory {
 public:
  // A new manager bound to an already parsed document (root, borrowed): it
  // reads entries, images included, from the archive the process-wide
  // manager has open, or from files. The caller owns one reference.
  static HRESULT CreateKovexLocalImportManager(ZEMLightXmlElementItf* root, ZEMIKovexImportManager*& manager);
  // The same, reading through entries (a reference is taken) instead of
  // the process-wide manager: the manager of the parser that opened the
  // document. Null entries is the form above.
  static HRESULT CreateKovexLocalImportManager(ZEMLightXmlElementItf* root, ZEMIKovexImportManager* entries,
                                               ZEMIKovexImportManager*& manager);
};
