// Parsers on several threads at once: each opens and walks documents of its
// own while the others do the same. Run under ThreadSanitizer
// (ZEM_SANITIZE=thread, .ci/steps/70-tsan.sh), any data race on the state
// parsers share (the process-wide import manager, the occurrence
// dictionary, the trace channel, the component dictionary, the numeric
// locale) is reported; in every build each thread must read its own
// document's contents.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ZEMKovexDefaultSessionProperties.h"
#include "ZEMKovexImportUtilities.h"
#include "ZEMKovexParser.h"
#include "ZEMReadLumo.h"
#include "ZEMTestArchive.h"

namespace {

// The start barrier waits for exactly this many threads, so each of them must count itself in.
// With 12 rounds each, up to 96 documents are opened.
constexpr int kThreads = 8;
constexpr int kRounds = 12;

// A product of its own per thread: named after the thread (so that the
// occurrence keys of different documents differ), two instances of a part,
// a converted mesh, a stored entry and a default view by occurrence.
std::string Document(const std::string& tag) {
  // The identifiers and the entry names Mesh.xml and Data.bin are the same in all documents. Only
  // texts with the tag differ, so contents that strayed between threads show up as a wrong name.
  // Both representations hang on part 2, and the view names instance 4 through its URN.
  return "<Model_KOVEX><Header><SchemaVersion>4.2</SchemaVersion></Header>"
         "<ProductStructure root=\"1\">"
         "<Reference3D id=\"1\" name=\"root " + tag + "\"><V_Name>root " + tag + "</V_Name></Reference3D>"
         "<Reference3D id=\"2\" name=\"part\"/>"
         "<Instance3D id=\"3\" name=\"one\"><IsAggregatedBy>1</IsAggregatedBy><IsInstanceOf>2</IsInstanceOf>"
         "<RelativeMatrix>1 0 0 0 1 0 0 0 1 0 0 0</RelativeMatrix></Instance3D>"
         "<Instance3D id=\"4\" name=\"two\"><IsAggregatedBy>1</IsAggregatedBy><IsInstanceOf>2</IsInstanceOf>"
         "<RelativeMatrix>1 0 0 0 1 0 0 0 1 0 0 5.5</RelativeMatrix></Instance3D>"
         "<ReferenceRep id=\"30\" format=\"Tessellated\" version=\"1.0\" associatedFile=\"urn:KOVEX:Mesh.xml\"/>"
         "<ReferenceRep id=\"31\" format=\"Exact\" version=\"1.1\" associatedFile=\"urn:KOVEX:Data.bin\"/>"
         "<InstanceRep id=\"5\"><IsAggregatedBy>2</IsAggregatedBy><IsInstanceOf>30</IsInstanceOf></InstanceRep>"
         "<InstanceRep id=\"6\"><IsAggregatedBy>2</IsAggregatedBy><IsInstanceOf>31</IsInstanceOf></InstanceRep>"
         "</ProductStructure>"
         "<DefaultView name=\"view " + tag + "\"><DefaultViewProperty>"
         "<OccurenceId>urn:KOVEX:" + tag + ".kovex#4</OccurenceId>"
         "<RelativePosition>1 0 0 0 1 0 0 0 1 0 0 1</RelativePosition></DefaultViewProperty></DefaultView>"
         "</Model_KOVEX>";
}

std::string Mesh(const std::string& tag) {
  // The material name carries the tag through the conversion, so the converted block can be traced
  // back to its document. The count attributes have to agree with the data: three positions and
  // one triangle.
  return "<AssociatedXML><MaterialApplication xsi:type=\"MaterialApplicationType\">"
         "<Material xsi:type=\"BasicMaterialType\" name=\"steel " + tag + "\"/></MaterialApplication>"
         "<Mesh><Positions count=\"3\">0 0 0  1 0 0  1 1 0</Positions>"
         "<Face><Triangles count=\"1\">0 1 2</Triangles></Face></Mesh></AssociatedXML>";
}

// The caller owns the returned bytes and frees them with std::free. The text is built with an
// explicit length because a converted block may contain zero bytes.
std::string Buffer(ZEMKovexParser& parser, ZEMLightXmlElementItf* referenceRep) {
  char* bytes = nullptr;
  unsigned int length = 0;
  ZEMUnicodeString type;
  if (parser.GetGeometricRepresentationBuffer(referenceRep, &bytes, length, type) != S_OK) return "(none)";
  std::string text(bytes, length);
  std::free(bytes);
  return text;
}

// What one walk found that must be the thread's own; empty when all is.
std::string Walk(ZEMKovexParser& parser, const std::string& tag) {
  std::string wrong;
  // Collects failures as text and goes on with the next check. Each worker thus writes only to its
  // own string, and the main thread makes the assertions later.
  auto expect = [&](bool ok, const std::string& what) {
    if (!ok) wrong += what + "; ";
  };
  ZEMLightXmlElementItf* root = nullptr;
  static_cast<void>(parser.GetProductStructureRootReference(&root));
  ZEMUnicodeString name;
  expect(root && parser.GetName(root, name) == S_OK && name.Utf8() == "root " + tag, "root name");
  ZEMRawCollPV instances;
  expect(parser.GetInstancesFromReference3D(1, &instances) == S_OK && instances.Size() == 2, "instances");
  for (int i = 1; i <= instances.Size(); ++i) {
    double* matrix = nullptr;
    static_cast<void>(parser.GetInstanceMatrix(static_cast<ZEMLightXmlElementItf*>(instances[i]), &matrix));
    // Instances come in ascending order, 3 before 4, and the list counts from 1. The last of the
    // twelve numbers is 0 for the first and 5.5 for the second. The exact comparison holds because
    // 5.5 has an exact binary form; read with a decimal comma it would end at 5.
    expect(matrix && matrix[11] == (i == 1 ? 0.0 : 5.5), "matrix");
    // The matrix is an array made with new, unlike the bytes in Buffer, which need std::free. A
    // null pointer is allowed here.
    delete[] matrix;
  }
  ZEMLightXmlElementItf* stored = nullptr;
  ZEMLightXmlElementItf* converted = nullptr;
  // The status is dropped because both pointers start as null and are tested before use.
  static_cast<void>(parser.GetReferenceRepFromLocalID(31, &stored));
  static_cast<void>(parser.GetReferenceRepFromLocalID(30, &converted));
  expect(stored && Buffer(parser, stored) == "data of " + tag, "stored entry");
  std::string block = converted ? Buffer(parser, converted) : "";
  ZEMLumoScene scene;
  // The order matters: status and size are checked before the first material is read.
  expect(ZEMReadLumo(block.data(), block.size(), scene) == S_OK && scene.Materials.size() == 1 &&
             scene.Materials[0].Name == "steel " + tag,
         "converted mesh");
  int occurrences = 0;
  static_cast<void>(parser.GetOccurenceCount(occurrences));
  // Only a positive count is asked for, since the occurrence dictionary is shared by all the
  // threads.
  expect(occurrences > 0, "occurrence count " + std::to_string(occurrences));
  ZEMRawCollint views;
  ZEMLightXmlElementItf* view = nullptr;
  ZEMUnicodeString viewName, description;
  expect(parser.GetAlternateViewList(views) == S_OK &&
             parser.GetAlternateView(0, &view, viewName, description) == S_OK && viewName.Utf8() == "view " + tag,
         "view");
  ZEMRawCollint numbers;
  if (view) static_cast<void>(parser.GetOccurenceIdList(view, numbers));
  ZEMLightXmlElementItf* property = nullptr;
  // Without a view the number list stays empty, so the size check also keeps the null view from
  // being passed on. The list counts from 1.
  expect(numbers.Size() == 1 && numbers[1] > 0 && parser.GetAlternateViewProperty(view, numbers[1], &property) == S_OK,
         "view property");
  static_cast<void>(parser.CheckIntegrityCertificat());  // writes to the trace channel
  return wrong;
}

}  // namespace

TEST(ZEMThreads, EightThreadsOpenAndWalkTheirOwnDocuments) {
  ZEMTestFolder folder;
  std::vector<std::string> paths;
  for (int t = 0; t < kThreads; ++t) {
    std::string tag = "doc" + std::to_string(t);
    paths.push_back(folder.File(tag + ".zip"));
    // All archives are written before the first thread starts, so the workers only read them. The
    // manifest names the root document, which is called after the tag.
    ZEMWriteTestArchive(paths.back(), {ZEMTimedTestEntry("Manifest.xml", "<Manifest><Root>" + tag + ".kovex</Root></Manifest>"),
                                       ZEMTimedTestEntry(tag + ".kovex", Document(tag)),
                                       ZEMTimedTestEntry("Mesh.xml", Mesh(tag)),
                                       ZEMTimedTestEntry("Data.bin", "data of " + tag)});
  }
  std::atomic<int> ready{0};
  // Sized once and never resized, so each thread can write to its own element without a lock.
  std::vector<std::string> wrong(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value because the loop goes on changing it while the thread runs;
    // everything else is shared by reference and outlives the threads through the joins below.
    threads.emplace_back([&, t] {
      const std::string tag = "doc" + std::to_string(t);
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();  // all start together
      // A thread stops after its first bad round, so the report shows that round alone.
      for (int round = 0; round < kRounds && wrong[t].empty(); ++round) {
        // A new parser in each round lets creation, opening and release overlap between threads.
        // It is given up through Release and not through delete.
        ZEMKovexParser* parser = new ZEMKovexParser;
        if (!parser->IsAKindOf("ZEMKovexParser")) wrong[t] += "meta-object; ";
        HRESULT opened = parser->InitParsing(ZEMUnicodeString(paths[t]));
        // The walk needs an opened document, so a failed opening records its status instead.
        wrong[t] += opened == S_OK ? Walk(*parser, tag) : "opening " + std::to_string(opened);
        // The component model is shared too.
        ZEMBaseUnknown* component = nullptr;
        if (ZEMCreateLateTypeInstance(ZEM_KOVEX_DEFAULT_SESSION_PROPERTIES_LATE_TYPE, &component) == S_OK) {
          void* unstream = nullptr;
          // A successful QueryInterface hands out a reference of its own, which is released apart
          // from the component's.
          if (component->QueryInterface(IID_ZEMIKovexUnstream, &unstream) == S_OK)
            static_cast<ZEMBaseUnknown*>(unstream)->Release();
          component->Release();
        } else {
          wrong[t] += "component; ";
        }
        parser->Release();
      }
    });
  }
  // Joining comes before the results are read: it makes the workers' writes visible here and keeps
  // the folder and the paths alive until the last thread is done.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], "") << "thread " << t;
  // The occurrences belong to the process and not to a parser, so they are cleared once no thread
  // uses them any more.
  ZEMKovexImportUtilities::ClearOccurences();
}
