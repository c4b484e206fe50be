// Writes the seed corpus of every fuzz target from the example documents,
// so that the seeds follow the examples as they change. Run by the build:
//   zem-fuzz-seeds OUTPUT-FOLDER FILE...
// Each FILE is a packed archive (a ZIP file) or a readable XML source of one
// (a root document, a representation, a manifest). OUTPUT-FOLDER/<target>/
// receives the seeds of that target, named after their source and content.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pugixml.hpp>
#include <zip.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ZEMKovexParser.h"
#include "ZEMReadLumo.h"

namespace fs = std::filesystem;

namespace {
// Long number lists are cut at a space past this many bytes: the readers
// do the same for every token, and small seeds mutate faster.
constexpr size_t kLongestText = 1024;

class SeedWriter {
 public:
  explicit SeedWriter(fs::path folder) : _Folder(std::move(folder)) {}

  // Writes bytes as a seed of target, once per content.
  void Write(const std::string& target, const std::string& source, const std::string& bytes) {
    if (!_Written.insert(target + '\n' + bytes).second) return;
    fs::create_directories(_Folder / target);
    char name[32];
    std::snprintf(name, sizeof name, "-%016llx", static_cast<unsigned long long>(Hash(bytes)));
    std::ofstream(_Folder / target / (source + name), std::ios::binary) << bytes;
    ++_Count;
  }
  int Count() const { return _Count; }

 private:
  static uint64_t Hash(const std::string& bytes) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    return hash;
  }
  fs::path _Folder;
  std::set<std::string> _Written;
  int _Count = 0;
};

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Printed(const pugi::xml_node& node) {
  std::ostringstream out;
  node.print(out, "  ", pugi::format_default | pugi::format_no_declaration);
  return out.str();
}

// An element printed on its own, with the namespace declaration of its
// document so that its xsi:type attributes keep their meaning.
std::string PrintedAlone(const pugi::xml_node& node) {
  pugi::xml_document alone;
  pugi::xml_node copy = alone.append_copy(node);
  if (!copy.attribute("xmlns:xsi"))
    copy.prepend_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
  return Printed(copy);
}

std::string Shortened(const std::string& text) {
  if (text.size() <= kLongestText) return text;
  size_t space = text.find(' ', kLongestText);
  return space == std::string::npos ? text : text.substr(0, space);
}

bool LooksNumeric(const char* text) {
  while (*text == ' ' || *text == '\n' || *text == '\t' || *text == '\r') ++text;
  return (*text >= '0' && *text <= '9') || *text == '-' || *text == '+' || *text == '.';
}

bool IsOneOf(const char* tag, std::initializer_list<const char*> tags) {
  for (const char* t : tags)
    if (std::string(tag) == t) return true;
  return false;
}

// Seeds taken from the elements, texts and attributes of an XML source.
void FromXml(SeedWriter& seeds, const fs::path& path) {
  std::string bytes = ReadBytes(path);
  pugi::xml_document document;
  if (!document.load_buffer(bytes.data(), bytes.size())) {
    std::fprintf(stderr, "zem-fuzz-seeds: %s is not XML\n", path.string().c_str());
    std::exit(1);
  }
  std::string stem = path.stem().string();
  std::string rootTag = document.document_element().name();
  if (rootTag == "AssociatedXML") seeds.Write("ZEMVizXmlFuzz", stem, bytes);
  else if (rootTag.rfind("Model", 0) == 0) seeds.Write("ZEMXmlDocumentFuzz", stem, bytes);

  struct Visitor : pugi::xml_tree_walker {
    SeedWriter& seeds;
    const std::string& stem;
    Visitor(SeedWriter& s, const std::string& n) : seeds(s), stem(n) {}
    bool for_each(pugi::xml_node& node) override {
      if (node.type() == pugi::node_pcdata) {
        const char* parent = node.parent().name();
        if (LooksNumeric(node.value())) seeds.Write("ZEMNumberTokenFuzz", stem, Shortened(node.value()));
        if (std::string(parent) == "AssociatedData") seeds.Write("ZEMBase64Fuzz", stem, node.value());
        if (IsOneOf(parent, {"IsInstanceOf", "IsAggregatedBy", "OccurenceId", "Root"}))
          seeds.Write("ZEMReferenceFuzz", stem, node.value());
        return true;
      }
      if (node.type() != pugi::node_element) return true;
      for (pugi::xml_attribute attribute : node.attributes()) {
        if (LooksNumeric(attribute.value())) seeds.Write("ZEMNumberTokenFuzz", stem, attribute.value());
        if (std::string(attribute.name()) == "associatedFile")
          seeds.Write("ZEMReferenceFuzz", stem, attribute.value());
      }
      const char* tag = node.name();
      if (std::string(tag) == "DefaultSessionProperties")
        seeds.Write("ZEMSessionPropertiesFuzz", stem, PrintedAlone(node));
      if (IsOneOf(tag, {"GraphicMaterialSet", "MaterialApplication", "Light", "Color", "GraphicPropertiesAspect"}))
        seeds.Write("ZEMMaterialTranslatorFuzz", stem, PrintedAlone(node));
      return true;
    }
  } visitor(seeds, stem);
  document.traverse(visitor);
}

// The archive's entries in the input form of ZEMArchiveEntriesFuzz.
std::string EntryList(const fs::path& path) {
  std::string list;
  int error = 0;
  zip_t* archive = zip_open(path.string().c_str(), ZIP_RDONLY, &error);
  if (!archive) return list;
  zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_file_t* file = nullptr;
    if (zip_stat_index(archive, i, 0, &stat) != 0 || !(file = zip_fopen_index(archive, i, 0))) continue;
    std::string bytes(stat.size, '\0');
    zip_int64_t read = zip_fread(file, bytes.data(), bytes.size());
    zip_fclose(file);
    if (read != static_cast<zip_int64_t>(bytes.size())) continue;
    list += (list.empty() ? "" : "\n") + std::string("#ENTRY ") + stat.name + "\n" + bytes;
  }
  zip_discard(archive);
  return list;
}

// Seeds taken from a packed archive: the archive itself, its entries, and
// the Lumo blocks its representations convert to.
void FromArchive(SeedWriter& seeds, const fs::path& path) {
  std::string stem = path.stem().string();
  seeds.Write("ZEMArchiveFuzz", stem, ReadBytes(path));
  seeds.Write("ZEMArchiveEntriesFuzz", stem, EntryList(path));
  ZEMKovexParser* parser = new ZEMKovexParser;
  if (FAILED(parser->InitParsing(ZEMUnicodeString(path.string())))) {
    std::fprintf(stderr, "zem-fuzz-seeds: %s does not open\n", path.string().c_str());
    std::exit(1);
  }
  for (int id = 1; id < 1000; ++id) {
    ZEMLightXmlElementItf* referenceRep = nullptr;
    if (parser->GetReferenceRepFromLocalID(id, &referenceRep) != S_OK || !referenceRep) continue;
    char* buffer = nullptr;
    unsigned int length = 0;
    ZEMUnicodeString type;
    if (parser->GetGeometricRepresentationBuffer(referenceRep, &buffer, length, type) != S_OK) continue;
    ZEMLumoScene scene;
    if (ZEMReadLumo(buffer, length, scene) == S_OK)
      seeds.Write("ZEMLumoReaderFuzz", stem, std::string(buffer, length));
    std::free(buffer);
  }
  parser->Release();
}

bool IsZip(const fs::path& path) {
  std::string start = ReadBytes(path).substr(0, 4);
  return start == std::string("PK\x03\x04", 4);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zem-fuzz-seeds OUTPUT-FOLDER FILE...\n");
    return 2;
  }
  fs::path folder(argv[1]);
  fs::remove_all(folder);
  SeedWriter seeds(folder);
  for (int i = 2; i < argc; ++i) {
    fs::path path(argv[i]);
    if (!fs::is_regular_file(path)) {
      std::fprintf(stderr, "zem-fuzz-seeds: cannot read %s\n", argv[i]);
      return 1;
    }
    if (IsZip(path)) FromArchive(seeds, path);
    else FromXml(seeds, path);
  }
  std::printf("zem-fuzz-seeds: %d seeds in %s\n", seeds.Count(), folder.string().c_str());
  return 0;
}
