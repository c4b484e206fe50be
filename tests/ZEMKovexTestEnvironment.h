// Test helpers: environment variables and the time zone set for one scope,
// and archives loaded into the shared import manager.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "ZEMKovexImportManagerFactory.h"
#include "ZEMTestArchive.h"

// Sets (value given) or removes (null) an environment variable and puts the
// previous state back at the end of the scope; "TZ" also resets the C
// runtime's time zone.
class ZEMScopedEnvironment {
 public:
  ZEMScopedEnvironment(const char* name, const char* value) : _Name(name) {
    if (const char* old = std::getenv(name)) _Old = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
    if (_Name == "TZ") tzset();
  }
  ~ZEMScopedEnvironment() {
    if (_Old)
      setenv(_Name.c_str(), _Old->c_str(), 1);
    else
      unsetenv(_Name.c_str());
    if (_Name == "TZ") tzset();
  }
  ZEMScopedEnvironment(const ZEMScopedEnvironment&) = delete;
  ZEMScopedEnvironment& operator=(const ZEMScopedEnvironment&) = delete;

 private:
  std::string _Name;
  std::optional<std::string> _Old;
};

// Writes the archive into folder and has the shared import manager load it;
// a parser must be alive, since the first parser creates the manager.
inline void ZEMLoadTestArchive(const ZEMTestFolder& folder, const std::vector<ZEMTestEntry>& entries,
                               const char* name = "loaded.kovex") {
  std::string path = folder.File(name);
  ZEMWriteTestArchive(path, entries);
  ZEMIKovexImportManager* manager = nullptr;
  ZEMKovexImportManagerFactory::GetKovexImportManager(manager);
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->LoadArchive(path.c_str()), S_OK);
  manager->Release();
}
