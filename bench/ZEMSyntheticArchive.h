// Generator of synthetic Kovex archives for benchmarks: a root assembly of
// `instances` placements of `parts` part references, each part with one
// representation, written as one document of schema 4.2.
#pragma once

#include <string>

struct ZEMSyntheticShape {
  int instances = 1000;
  int parts = 100;
};

// The XML text of the root document.
std::string ZEMSyntheticDocument(const ZEMSyntheticShape& shape);

// Writes an archive (manifest and root document) at path; answers the name
// of the root document entry.
std::string ZEMWriteSyntheticArchive(const std::string& path, const ZEMSyntheticShape& shape);
