/*
 * Builds a product structure as XML text in memory, then packs it with a small manifest into a zip
 * archive. The manifest names the root document's entry, and that name is also what the caller
 * gets back. The text depends on the shape alone, so equal shapes give equal documents. Failures
 * of libzip surface as std::runtime_error.
 */
#include "ZEMSyntheticArchive.h"

#include <zip.h>

#include <stdexcept>

namespace {
// libzip does not copy the text and reads it only in zip_close, so the caller's string must live
// until then.
void AddEntry(zip_t* archive, const std::string& name, const std::string& text) {
  zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
  if (zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
    // The archive takes over the source only on success; after a failure it is still ours to free.
    zip_source_free(source);
    throw std::runtime_error("cannot add " + name);
  }
}
}  // namespace

std::string ZEMSyntheticDocument(const ZEMSyntheticShape& shape) {
  std::string xml;
  // A rough size per element, to spare regrowing the string at large counts.
  xml.reserve(static_cast<size_t>(shape.instances) * 220 + static_cast<size_t>(shape.parts) * 300);
  xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Kovex>\n";
  xml += "<Header><SchemaVersion>4.2</SchemaVersion></Header>\n";
  xml += "<ProductStructure root=\"1\">\n<Reference3D id=\"1\" name=\"Assembly\"/>\n";
  // Identifiers: parts 2..P+1, their ReferenceReps and InstanceReps after
  // them, then the instances.
  const int firstPart = 2;
  // With 100 parts: parts 2 to 101, representations 102 to 201, their instances 202 to 301,
  // placements from 302.
  const int firstRep = firstPart + shape.parts;
  const int firstRepInstance = firstRep + shape.parts;
  const int firstInstance = firstRepInstance + shape.parts;
  for (int p = 0; p < shape.parts; ++p) {
    std::string part = std::to_string(firstPart + p);
    std::string rep = std::to_string(firstRep + p);
    xml += "<Reference3D id=\"" + part + "\" name=\"Part" + part + "\"/>\n";
    xml += "<ReferenceRep id=\"" + rep + "\" name=\"Rep" + rep + "\" format=\"TESSELLATED\" associatedFile=\"" +
           rep + "\"/>\n";
    xml += "<InstanceRep id=\"" + std::to_string(firstRepInstance + p) + "\"><IsAggregatedBy>" + part +
           "</IsAggregatedBy><IsInstanceOf>" + rep + "</IsInstanceOf></InstanceRep>\n";
  }
  for (int i = 0; i < shape.instances; ++i) {
    std::string id = std::to_string(firstInstance + i);
    // Parts are dealt in turn: with 100 parts, i = 250 places part 52. The divisor 1 avoids a
    // modulo by zero.
    std::string part = std::to_string(firstPart + i % (shape.parts > 0 ? shape.parts : 1));
    xml += "<Instance3D id=\"" + id + "\" name=\"Instance" + id + "\"><IsAggregatedBy>1</IsAggregatedBy>";
    // Identity rotation, then the translation: i = 3 sits at 3.5 0 0, so no two placements
    // coincide.
    xml += "<IsInstanceOf>" + part + "</IsInstanceOf><RelativeMatrix>1 0 0 0 1 0 0 0 1 " +
           std::to_string(i) + ".5 0 0</RelativeMatrix></Instance3D>\n";
  }
  xml += "</ProductStructure>\n</Kovex>\n";
  return xml;
}

std::string ZEMWriteSyntheticArchive(const std::string& path, const ZEMSyntheticShape& shape) {
  const std::string root = "Synthetic.kovex";
  const std::string manifest =
      "<?xml version=\"1.0\"?>\n<Manifest><Root>" + root + "</Root></Manifest>\n";
  const std::string document = ZEMSyntheticDocument(shape);
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("cannot create " + path);
  AddEntry(archive, "Manifest.xml", manifest);
  AddEntry(archive, root, document);
  if (zip_close(archive) != 0) {
    // A failed zip_close leaves the archive open, so it is discarded here.
    zip_discard(archive);
    throw std::runtime_error("cannot write " + path);
  }
  return root;
}
