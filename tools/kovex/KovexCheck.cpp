// The checks of `kovex check`, through the library's public operations and
// the import manager the parser read the document with.
#include "KovexCheck.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <set>

#include "KovexStatusText.h"
#include "ZEMKovexImportManagerFactory.h"
#include "ZEMKovexParser.h"

namespace {
// Gives the place shown with a problem, such as "ReferenceRep Plate [12]".
std::string EntityPlace(const char* kind, const KovexEntity& entity) {
  return std::string(kind) + " " + entity.name + " [" + std::to_string(entity.id) + "]";
}

// Ignores the case of text, which is a lowered copy, but not of end, which must be passed in lower
// case. The sizes are compared first because the subtraction would wrap around for a text shorter
// than end.
bool EndsWith(std::string text, const std::string& end) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Entries read as XML: by their name, or by a text that opens like XML.
bool LooksLikeXml(const std::string& name, const unsigned char* bytes, unsigned int length) {
  if (EndsWith(name, ".xml") || EndsWith(name, ".kovex") || EndsWith(name, ".xsd")) return true;
  unsigned int i = 0;
  // A UTF-8 byte order mark may come before the white space and the first '<'.
  if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;
  while (i < length && (bytes[i] == ' ' || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == '\t')) ++i;
  // An empty entry, or one of white space alone, ends the loop at length and is not XML.
  return i < length && bytes[i] == '<';
}

// The entry a reference text names ("urn:KOVEX:Mesh.xml#3" names "Mesh.xml"); empty for a local one.
std::string NamedEntry(const std::string& reference) {
  std::string rest = reference;
  const std::string prefix = "urn:KOVEX:";
  if (rest.compare(0, prefix.size(), prefix) == 0) rest = rest.substr(prefix.size());
  // Without a '#', find gives npos and the whole text is kept. A text that starts with '#' becomes
  // empty and so counts as local.
  rest = rest.substr(0, rest.find('#'));
  // Tested after the prefix is gone, so "urn:KOVEX:loc:5" is seen as "loc:5" and names no entry.
  if (rest.compare(0, 4, "loc:") == 0 || rest.compare(0, 4, "ext:") == 0) return "";
  return rest;
}

// Holds the import manager for one check and releases it on every way out, also when an exception
// passes through to KovexCheckDocument. The manager can be null, so users test it first.
struct ManagerHold {
  ZEMIKovexImportManager* manager = nullptr;
  ManagerHold() { ZEMKovexImportManagerFactory::GetKovexImportManager(manager); }
  ~ManagerHold() {
    if (manager) manager->Release();
  }
};

// Every entry read whole (libzip checks the CRC at the end) and, when XML, parsed.
void CheckEntries(ZEMIKovexImportManager& manager, KovexCheckReport& report, std::set<std::string>& names) {
  unsigned int count = manager.GetEntryCount();
  for (unsigned int i = 0; i < count; ++i) {
    ZEMUnicodeString name;
    if (manager.GetEntryName(i, name) != S_OK) {
      report.problems.push_back({"entry " + std::to_string(i), "its name does not read"});
      continue;
    }
    // Recorded before the entry is read: a damaged entry is still present, and
    // CheckRepresentations must not report it as missing as well.
    names.insert(name.Utf8());
    if (name.Utf8().empty() || name.Utf8().back() == '/') continue;  // a folder
    unsigned char* bytes = nullptr;
    unsigned int length = 0;
    HRESULT status = manager.GetEntryBuffer(name, bytes, length);
    if (FAILED(status)) {
      report.problems.push_back({"entry " + name.Utf8(), KovexStatusWords(status) + ": " +
                                                             manager.GetLastFailureDetail().Utf8()});
      continue;
    }
    // Counts entries that were read whole; folders and failed entries are left out.
    ++report.entries;
    bool xml = LooksLikeXml(name.Utf8(), bytes, length);
    // The bytes were needed only to recognise XML. GetXmlEntry fetches the entry again by name.
    std::free(bytes);
    if (!xml) continue;
    ZEMLightXmlElementItf* root = nullptr;
    status = manager.GetXmlEntry(name, root);
    // Only the status of the parse is of interest, so the tree goes before the status is looked
    // at. Deleting null does nothing.
    delete root;
    if (FAILED(status))
      report.problems.push_back({"entry " + name.Utf8(), manager.GetLastFailureDetail().Utf8()});
    else
      ++report.xmlEntries;
  }
}

// Each ReferenceRep: the entry it names is there, and its representation converts.
void CheckRepresentations(ZEMKovexParser& parser, ZEMIKovexImportManager& manager, bool archive,
                          const std::set<std::string>& names, KovexCheckReport& report) {
  for (ZEMLightXmlElementItf* referenceRep : KovexStructureChildren(parser, "ReferenceRep")) {
    KovexEntity entity = KovexDescribeEntity(parser, referenceRep);
    std::string place = EntityPlace("ReferenceRep", entity);
    // A technological representation is not geometry: nothing to convert.
    if (referenceRep->GetAttributeValue("format") == "TECHREP") continue;
    std::string named = NamedEntry(referenceRep->GetAttributeValue("associatedFile").Utf8());
    // Only an archive has filled names; for a plain document the set is empty and every named file
    // would look missing. The match is exact, including case. A missing entry is reported once,
    // without trying a conversion that depends on it.
    if (archive && !named.empty() && !names.count(named)) {
      report.problems.push_back({place, "names entry '" + named + "', which the archive does not hold"});
      continue;
    }
    char* buffer = nullptr;
    unsigned int length = 0;
    ZEMUnicodeString docType;
    HRESULT status = parser.GetGeometricRepresentationBuffer(referenceRep, &buffer, length, docType);
    // Freed before the status is judged, so that both outcomes release it.
    std::free(buffer);
    // Only S_OK counts as converted: any other success code, such as S_FALSE, is reported as a
    // problem too.
    if (status == S_OK) {
      ++report.representations;
      continue;
    }
    std::string detail = KovexFailureDetail(parser);
    report.problems.push_back({place, "its representation does not convert: " + KovexStatusCause(status, detail)});
  }
  (void)manager;
}

// Collects instances whose target cannot be found. A null element alone is no fault: when a file
// name comes back, the target lies in another document. The entries go to the report as they are,
// and CheckOpened also turns each into a problem.
void FindDangling(ZEMKovexParser& parser, std::vector<KovexDangling>& dangling) {
  for (ZEMLightXmlElementItf* instance : KovexStructureChildren(parser, "Instance3D")) {
    KovexEntity entity = KovexDescribeEntity(parser, instance);
    ZEMLightXmlElementItf* reference = nullptr;
    ZEMUnicodeString file;
    int externalId = -1;
    HRESULT status = parser.GetReference3DFromInstance3D(entity.id, &reference, file, externalId);
    if (FAILED(status))
      dangling.push_back({"Instance3D", entity, "its Reference3D does not exist"});
    else if (!reference && file.IsEmpty())
      dangling.push_back({"Instance3D", entity, "it names no Reference3D"});
  }
  for (ZEMLightXmlElementItf* instanceRep : KovexStructureChildren(parser, "InstanceRep")) {
    KovexEntity entity = KovexDescribeEntity(parser, instanceRep);
    ZEMLightXmlElementItf* referenceRep = nullptr;
    ZEMUnicodeString file;
    int externalId = -1;
    HRESULT status = parser.GetReferenceRepFromInstanceRep(instanceRep, &referenceRep, file, externalId);
    // A failed lookup and an empty answer share one reason here, unlike for Instance3D above.
    if (FAILED(status) || (!referenceRep && file.IsEmpty()))
      dangling.push_back({"InstanceRep", entity, "its ReferenceRep does not exist"});
  }
}

// Product-structure elements of format "TECHREP": those a failed certificate leaves out.
int CountTechRepElements(ZEMKovexParser& parser) {
  ZEMLightXmlElementItf* structure = nullptr;
  // Without a product structure there is nothing to leave out, so the count is 0.
  if (parser.GetProductStructureNode(&structure) != S_OK || !structure) return 0;
  int count = 0;
  // Looks at direct children only. GetNextChild moves position on, and the loop ends when it
  // becomes null.
  for (ZEMXmlPosition position = structure->GetFirstChildPosition(); position;) {
    const ZEMLightXmlElementItf* child = structure->GetNextChild(position);
    if (child && child->GetAttributeValue("format") == "TECHREP") ++count;
  }
  return count;
}

void CheckOpened(ZEMKovexParser& parser, KovexCheckReport& report) {
  // Needs report.major, which KovexCheckDocument has filled before this call.
  report.integrity = KovexCheckIntegrity(parser, report.major);
  // A failed certificate matters when it leaves TECHREP elements out;
  // otherwise it is worth knowing, not a fault.
  if (report.integrity.outcome == "failed") {
    std::string finding = report.integrity.hasCertificate
                              ? "a Kovex document is newer than the integrity certificate"
                              : "no integrity certificate";
    // The count decides how serious the finding is. With 2 elements the problem ends in "2 TECHREP
    // elements left out" and makes Ok false; with 0 it is marked as a warning, which Ok passes
    // over.
    int left = report.integrity.techRepElements;
    if (left > 0)
      report.problems.push_back({"integrity certificate", finding + ": " + std::to_string(left) + " TECHREP element" +
                                                              (left > 1 ? "s" : "") + " left out"});
    else
      report.problems.push_back({"integrity certificate", finding, true});
  }
  if (report.openStatus == ZEM_S_NEWER_MINOR_VERSION)
    report.problems.push_back({"schema version", "newer minor version than this reader knows; what is new is not read",
                               true});

  ManagerHold hold;
  std::set<std::string> names;
  // A manager without entries means the document was a plain file: the entry check is skipped, but
  // representations are still converted.
  bool archive = hold.manager && hold.manager->GetEntryCount() > 0;
  // Must run before CheckRepresentations, which looks up its references in the names gathered
  // here.
  if (archive) CheckEntries(*hold.manager, report, names);
  if (hold.manager) CheckRepresentations(parser, *hold.manager, archive, names, report);

  FindDangling(parser, report.dangling);
  for (const KovexDangling& entry : report.dangling)
    report.problems.push_back({EntityPlace(entry.kind, entry.entity), entry.reason});
  // Entities the library left out because their identifier does not fit an int.
  ZEMListValZEMUnicodeString kinds, identifiers;
  if (parser.GetRefusedIdentifiers(kinds, identifiers) == S_OK)
    for (int i = 1; i <= kinds.Size(); ++i)
      report.problems.push_back({kinds[i].Utf8() + " [" + identifiers[i].Utf8() + "]",
                                 "its identifier does not fit an int: not indexed"});
  ZEMLightXmlElementItf* root = nullptr;
  // The status is dropped because a null root already tells that none was found.
  static_cast<void>(parser.GetProductStructureRootReference(&root));
  if (!root) report.problems.push_back({"product structure", "no Reference3D has the root id"});
  // Without a root, -1 is passed in place of its id, so the search for cycles still runs.
  report.cycles = KovexFindCycles(parser, root ? KovexDescribeEntity(parser, root).id : -1);
  for (const KovexCycleEdge& cycle : report.cycles)
    report.problems.push_back({EntityPlace("Instance3D", cycle.instance),
                               "closes a cycle: in " + EntityPlace("Reference3D", cycle.owner) + ", it instantiates " +
                                   EntityPlace("Reference3D", cycle.reference)});
}
}  // namespace

bool KovexCheckReport::Ok() const {
  // Warnings alone leave a document in order, but one that did not open never is. An exception
  // caught in KovexCheckDocument adds a problem that is no warning, so a check that stopped
  // halfway does not pass.
  return opened && std::none_of(problems.begin(), problems.end(),
                                [](const KovexCheckProblem& problem) { return !problem.warning; });
}

KovexIntegrity KovexCheckIntegrity(ZEMKovexParser& parser, unsigned short major) {
  KovexIntegrity integrity;
  // The count and the times are gathered before the switch is tested, so they are in the result
  // even when the check is off.
  integrity.techRepElements = CountTechRepElements(parser);
  static_cast<void>(parser.GetIntegrityTimes(integrity.hasCertificate, integrity.certificateTime, integrity.hasKovexEntry,
                           integrity.newestEntryTime));
  if (!ZEMKovexParser::IsIntegrityCheckEnabled()) {
    integrity.outcome = "switched off";
    return integrity;
  }
  HRESULT status = parser.CheckIntegrityCertificat();
  // The order decides the outcome. A failing status means the check could not be made. After that,
  // a major version below 4 gives "not applicable" whatever the status, so version 3 never gives
  // "failed". From 4 on, ZEM_S_INTEGRITY_FAILED gives "failed" and any other success code
  // "passed".
  if (FAILED(status))
    integrity.outcome = "not checked";
  else if (major < 4)
    integrity.outcome = "not applicable";
  else
    integrity.outcome = status == ZEM_S_INTEGRITY_FAILED ? "failed" : "passed";
  return integrity;
}

// Opens the document, then either runs all checks or records why it did not open. The report is
// filled step by step outside the try block, so an exception keeps what was found up to then.
KovexCheckReport KovexCheckDocument(const std::string& path) {
  KovexCheckReport report;
  report.file = path;
  try {
    // Sends the library's traces to a callback that drops them. It is set before the parser
    // exists, so that opening is covered too, and it stays set after the return.
    ZEMKovexImportToolsTraces.SetCapture([](const std::string&) {});
    ZEMKovexParser parser;
    report.openStatus = parser.InitParsing(ZEMUnicodeString(path));
    // Asked for even when opening failed, and before CheckOpened, which passes the major version
    // on to the integrity check.
    static_cast<void>(parser.GetKovexSchemaVersion(report.major, report.minor));
    report.opened = KovexOpenSucceeded(report.openStatus);
    // The two version statuses are tested before the general one: a newer minor version that opens
    // would otherwise be shown as plain "supported".
    report.schema = report.openStatus == ZEM_E_VERSION_NOT_SUPPORTED ? "not supported"
                    : report.openStatus == ZEM_S_NEWER_MINOR_VERSION ? "newer minor version than this reader knows"
                    : report.opened                                  ? "supported"
                                                                     : "unknown";
    if (report.opened) {
      CheckOpened(parser, report);
    } else {
      std::string detail = KovexFailureDetail(parser);
      report.openDetail = detail;
      // The detail follows after a colon only when there is one, so the text never ends in a bare
      // ": ".
      report.openError = KovexStatusWords(report.openStatus) + (detail.empty() ? "" : ": " + detail);
      report.problems.push_back({path, "does not open: " + report.openError});
    }
  } catch (const std::exception& error) {
    // Also reached from within CheckOpened, when opened is already true; this problem then keeps
    // Ok from passing the document.
    report.problems.push_back({path, std::string("the check stopped: ") + error.what()});
  }
  return report;
}
