// Peak memory of the glTF export beside that of opening the same document:
// for synthetic archives of 10^3 to 10^6 instances, one child process opens
// the archive (InitParsing by path) and another opens it and exports it to
// a .glb file; the table gives each child's peak resident set and their
// ratio. Usage: ZEMKovexExportPeakBench [INSTANCES...] [--instancing] [--compress]
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "KovexGltfExport.h"
#include "ZEMKovexParser.h"
#include "ZEMSyntheticArchive.h"

namespace {

// Runs work in a child process; answers its peak resident set in KiB, or -1.
long PeakOf(int (*work)(const std::string&, const std::string&, bool, bool), const std::string& archive,
            const std::string& output, bool instancing, bool compress) {
  std::fflush(stdout);
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) _exit(work(archive, output, instancing, compress));
  int status = 0;
  struct rusage usage;
  std::memset(&usage, 0, sizeof usage);
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

int OpenOnly(const std::string& archive, const std::string&, bool, bool) {
  ZEMKovexParser parser;
  return FAILED(parser.InitParsing(ZEMUnicodeString(archive.c_str()))) ? 1 : 0;
}

int OpenAndExport(const std::string& archive, const std::string& output, bool instancing, bool compress) {
  ZEMKovexParser parser;
  if (FAILED(parser.InitParsing(ZEMUnicodeString(archive.c_str())))) return 1;
  KovexExportOptions options;
  options.maxOccurrences = 10000000;
  options.instancing = instancing;
  options.compress = compress;
  KovexExportResult result;
  if (!KovexExportFile(parser, options, output, result)) {
    std::fprintf(stderr, "export failed: %s\n", result.error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  bool instancing = false, compress = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--instancing") == 0)
      instancing = true;
    else if (std::strcmp(argv[i], "--compress") == 0)
      compress = true;
    else
      sizes.push_back(std::atoi(argv[i]));
  }
  if (sizes.empty()) sizes = {1000, 10000, 100000, 1000000};
  std::string stem = "/tmp/zem-export-bench-" + std::to_string(getpid());
  std::printf("%10s %14s %16s %7s %12s\n", "instances", "open peak MiB", "export peak MiB", "ratio", "glb MiB");
  for (int instances : sizes) {
    std::string archive = stem + ".kovex", output = stem + ".glb";
    ZEMWriteSyntheticArchive(archive, ZEMSyntheticShape{instances, instances >= 1000 ? 1000 : instances});
    long open = PeakOf(OpenOnly, archive, output, instancing, compress);
    long exported = PeakOf(OpenAndExport, archive, output, instancing, compress);
    struct stat info;
    double glb = stat(output.c_str(), &info) == 0 ? info.st_size / 1048576.0 : 0;
    std::printf("%10d %14.1f %16.1f %7.3f %12.1f\n", instances, open / 1024.0, exported / 1024.0,
                open > 0 ? static_cast<double>(exported) / open : 0.0, glb);
    std::remove(archive.c_str());
    std::remove(output.c_str());
  }
  return 0;
}
