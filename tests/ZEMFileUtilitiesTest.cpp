// Environment and file utilities: real paths, copies, temporary files, path splitting, deletion.
#include "ZEMFileUtilities.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "ZEMTestArchive.h"

// ZEMGetRealPath resolves an existing path and refuses a missing one.
TEST(ZEMFileUtilities, GetRealPath) {
  ZEMTestFolder folder;
  ZEMWriteTestFile(folder.File("a.xml"), "x");
  ZEMUnicodeString* result = nullptr;
  ASSERT_EQ(ZEMGetRealPath((folder.Path() + "/./sub/../a.xml").c_str(), result, 0), E_FAIL);  // no "sub"
  EXPECT_EQ(result, nullptr);
  ASSERT_EQ(ZEMGetRealPath((folder.Path() + "/./a.xml").c_str(), result, 0), S_OK);
  ASSERT_NE(result, nullptr);
  char* expected = realpath(folder.File("a.xml").c_str(), nullptr);
  EXPECT_EQ(*result, expected);
  free(expected);
  delete result;
  result = reinterpret_cast<ZEMUnicodeString*>(1);
  EXPECT_EQ(ZEMGetRealPath(folder.File("missing.xml").c_str(), result, 0), E_FAIL);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(ZEMGetRealPath("", result, 0), E_FAIL);
}

// ZEMFCopy copies, overwrites only when asked, and refuses unsafe destinations untouched.
TEST(ZEMFileUtilities, FCopy) {
  ZEMTestFolder folder;
  const std::string source = folder.File("source"), copy = folder.File("copy");
  ZEMWriteTestFile(source, std::string(200000, 'k') + "end");
  ASSERT_EQ(ZEMFCopy(source.c_str(), copy.c_str(), 0), 0);
  EXPECT_EQ(ZEMReadTestFile(copy), ZEMReadTestFile(source));

  ZEMWriteTestFile(copy, "older");
  EXPECT_EQ(ZEMFCopy(source.c_str(), copy.c_str(), 0), -1);
  EXPECT_EQ(ZEMReadTestFile(copy), "older");
  ZEMWriteTestFile(copy, std::string(300000, 'z'));
  EXPECT_EQ(ZEMFCopy(source.c_str(), copy.c_str(), 1), 0);
  EXPECT_EQ(ZEMReadTestFile(copy), ZEMReadTestFile(source));

  // A symbolic link as destination is refused, and its target stays as it was.
  const std::string target = folder.File("target"), link = folder.File("link");
  ZEMWriteTestFile(target, "keep");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(ZEMFCopy(source.c_str(), link.c_str(), 1), -1);
  EXPECT_EQ(ZEMFCopy(source.c_str(), link.c_str(), 0), -1);
  EXPECT_EQ(ZEMReadTestFile(target), "keep");
  const std::string dangling = folder.File("dangling");
  ASSERT_EQ(symlink(folder.File("nowhere").c_str(), dangling.c_str()), 0);
  EXPECT_EQ(ZEMFCopy(source.c_str(), dangling.c_str(), 0), -1);
  EXPECT_NE(access(folder.File("nowhere").c_str(), F_OK), 0);

  // Copying a file onto itself loses nothing.
  const std::string before = ZEMReadTestFile(source);
  EXPECT_EQ(ZEMFCopy(source.c_str(), source.c_str(), 1), -1);
  EXPECT_EQ(ZEMReadTestFile(source), before);

  // A missing source or a directory as source: no destination is left behind.
  EXPECT_EQ(ZEMFCopy(folder.File("missing").c_str(), folder.File("out1").c_str(), 0), -1);
  EXPECT_EQ(ZEMFCopy(folder.Path().c_str(), folder.File("out2").c_str(), 0), -1);
  EXPECT_NE(access(folder.File("out1").c_str(), F_OK), 0);
  EXPECT_NE(access(folder.File("out2").c_str(), F_OK), 0);
}

// ZEMCreateTempFile makes new, distinct, owner-only files with the prefix and suffix.
TEST(ZEMFileUtilities, CreateTempFileUnique) {
  ZEMTestFolder folder;
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) {
    ZEMUnicodeString path;
    ASSERT_EQ(ZEMCreateTempFile(folder.Path().c_str(), "local", ".kovex", path), S_OK);
    const std::string& text = path.Utf8();
    EXPECT_EQ(text.rfind(folder.Path() + "/local", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 6), ".kovex") << text;
    struct stat info;
    ASSERT_EQ(stat(path.ConvertToChar(), &info), 0);
    EXPECT_EQ(info.st_size, 0);
    EXPECT_EQ(info.st_mode & 0077, 0u);
    names.insert(text);
  }
  EXPECT_EQ(names.size(), 50u);
  ZEMUnicodeString path;
  EXPECT_EQ(ZEMCreateTempFile(folder.File("missing-dir").c_str(), "x", "", path), E_FAIL);
}

// ZEMSplitPath cuts at the last separator of either kind.
TEST(ZEMFileUtilities, SplitPath) {
  struct Case {
    const char* path;
    const char* directory;
    const char* file;
  };
  const Case kCases[] = {
      {"/a/b/c.kovex", "/a/b", "c.kovex"}, {"c.kovex", "", "c.kovex"},   {"dir/", "dir", ""},
      {"C:\\x\\y.kovex", "C:\\x", "y.kovex"}, {"a/b\\c", "a/b", "c"},    {"/c.kovex", "/", "c.kovex"},
      {"", "", ""},                          {"/é/中.kovex", "/é", "中.kovex"},
  };
  for (const Case& c : kCases) {
    ZEMUnicodeString directory("junk"), file("junk");
    ZEMSplitPath(c.path, directory, file);
    EXPECT_EQ(directory, c.directory) << c.path;
    EXPECT_EQ(file, c.file) << c.path;
  }
  EXPECT_EQ(ZEMJoinPath("/a", "b"), "/a/b");
  EXPECT_EQ(ZEMJoinPath("/a/", "b"), "/a/b");
  EXPECT_EQ(ZEMJoinPath("", "b"), "b");
}

// ZEMDeleteFile removes a file once and reports a missing one.
TEST(ZEMFileUtilities, DeleteFile) {
  ZEMTestFolder folder;
  ZEMWriteTestFile(folder.File("f"), "x");
  EXPECT_EQ(ZEMDeleteFile(folder.File("f").c_str()), 0);
  EXPECT_NE(access(folder.File("f").c_str(), F_OK), 0);
  EXPECT_EQ(ZEMDeleteFile(folder.File("f").c_str()), -1);
}

// ZEMGetEnv and ZEMGetTempDirectory read the environment.
TEST(ZEMFileUtilities, EnvironmentAndTempDirectory) {
  EXPECT_EQ(ZEMGetEnv(nullptr), nullptr);
  EXPECT_EQ(ZEMGetEnv("ZEM_SURELY_UNDEFINED_VARIABLE"), nullptr);
  ZEMUnicodeString directory;
  EXPECT_EQ(ZEMGetTempDirectory(directory), S_OK);
  EXPECT_FALSE(directory.IsEmpty());
}
