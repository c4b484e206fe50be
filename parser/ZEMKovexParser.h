// ZEMKovexParser: opens one Kovex document and answers questions about it.
// Every operation that answers a status is [[nodiscard]]: a caller that
// means to ignore one says so with a cast to void.
//
// Ownership: element pointers handed out point into the tree the parser
// owns; the caller neither deletes nor releases them, and they die with the
// parser. Number arrays are new[] blocks the caller delete[]s; byte buffers
// are malloc blocks the caller free()s.
#pragma once

#include <cstdint>
#include <memory>

#include "ZEMBaseUnknown.h"
#include "ZEMIKovexImportManager.h"
#include "ZEMLightXmlElementItf.h"
#include "ZEMOneBasedList.h"
#include "ZEMStatus.h"
#include "ZEMTrace.h"
#include "ZEMUnicodeString.h"

// Trace channel of the module; the integrity certificate check writes to it.
extern ZEMTrace ZEMKovexImportToolsTraces;

struct ZEMKovexNumberingBudget;

// The parser's index tables and the records they file are internal
// (ZEMKovexDocumentIndex.h); the parser holds them through these names.
class ZEMKovexIdEntry;
class ZEMKovexIdListEntry;
class ZEMKovexNodeListEntry;
class ZEMKovexKeyNodeList;
class ZEMKovexKeyString;
template <typename Record>
class ZEMKovexIndexTable;
struct ZEMKovexDocumentIndex;

class ZEMKovexParser : public ZEMBaseUnknown {
 public:
  ZEMKovexParser();
  ~ZEMKovexParser() override;
  ZEMKovexParser(const ZEMKovexParser&) = delete;
  ZEMKovexParser& operator=(const ZEMKovexParser&) = delete;

  const ZEMMetaObject* GetMetaObject() const override;
  const char* IsA() const override;
  int IsAKindOf(const char* name) const override;
  static const ZEMMetaObject* MetaObject();

  // Section and root accessors: E_FAIL for a null out-pointer, else S_OK
  // with the member (null before opening). Borrowed elements.
  [[nodiscard]] HRESULT GetKovexRootNode(ZEMLightXmlElementItf** root);
  [[nodiscard]] HRESULT GetDefaultSessionPropertiesNode(ZEMLightXmlElementItf** node);
  [[nodiscard]] HRESULT GetDefaultViewNode(ZEMLightXmlElementItf** node);
  [[nodiscard]] HRESULT GetGraphicMaterialSetNode(ZEMLightXmlElementItf** node);
  [[nodiscard]] HRESULT GetProductStructureRootReference(ZEMLightXmlElementItf** reference);
  [[nodiscard]] HRESULT GetSpecificExtensionSetNode(ZEMLightXmlElementItf** node);
  // The low 16 bits of the schema version; always S_OK.
  [[nodiscard]] HRESULT GetKovexSchemaVersion(unsigned short& major, unsigned short& minor);
  // The name under which the root document was requested; always S_OK.
  [[nodiscard]] HRESULT GetFilePath(ZEMUnicodeString& path);

  // Opening a document from its root element.
  // Opens the document whose root element is given: the schema version
  // check, the section scan and the entity indexing. The parser takes
  // ownership of root in every case, failures included. Answers S_OK, ZEM_S_NEWER_MINOR_VERSION
  // (23), ZEM_E_VERSION_NOT_SUPPORTED (0x80000004)
  // or E_FAIL (no import manager, no header, scan or indexing failed). A
  // parser opens one document: a second call answers E_FAIL, keeps the
  // document already open and deletes the root it was given.
  [[nodiscard]] HRESULT InitParsing(ZEMLightXmlElementItf* root);

  // Opening a document from a path.
  // Opens the Kovex archive (or plain Kovex XML document) at path: the root
  // document named by the archive's manifest, then the parsing sequence and,
  // from schema 4 on, the occurrence numbering. A path that contains
  // "http://" is read through a uniquely named temporary copy, removed
  // before this returns. Answers S_OK, ZEM_S_NEWER_MINOR_VERSION (23), ZEM_S_INTEGRITY_FAILED
  // (26: TECHREP elements left out), ZEM_S_ROOT_DOCUMENT_UNREADABLE (32),
  // ZEM_E_VERSION_NOT_SUPPORTED (0x80000004) or
  // E_FAIL (no import manager, path not resolvable, copy failed, no header,
  // scan or indexing failed).
  [[nodiscard]] HRESULT InitParsing(const ZEMUnicodeString& path);
  // Entities of each kind indexed by the opening (elements, not the
  // placeholders of references only named by others); zeros before
  // opening. Always S_OK.
  [[nodiscard]] HRESULT GetEntityCounts(int& reference3DCount, int& instance3DCount, int& referenceRepCount,
                          int& instanceRepCount);
  // Whether the integrity certificate check ran (or found itself switched
  // off) and, when it did, whether it passed. Always S_OK.
  [[nodiscard]] HRESULT GetIntegrityOutcome(bool& checked, bool& certified);
  // The Reference3D, Instance3D, ReferenceRep and InstanceRep elements the
  // opening refused because their identifier does not fit an int (read as
  // 0, each would take the place of entity 0): their kind ("Instance3D"...)
  // and identifier text, appended in document order. Such an entity is not
  // indexed, and an aggregation or aspect owner number that does not fit an
  // int names no reference. S_OK when there is at least one, else S_FALSE.
  [[nodiscard]] HRESULT GetRefusedIdentifiers(ZEMListValZEMUnicodeString& kinds, ZEMListValZEMUnicodeString& identifiers);
  // Why the last failed opening or representation conversion failed, in
  // words (the import manager's cause: system error with path, libzip's
  // error, the XML error with entry, line, column and byte offset, the
  // limit hit; or the step of the conversion that failed). S_OK with the
  // text; S_FALSE and an empty text when no failure has a cause recorded.
  [[nodiscard]] HRESULT GetFailureDetail(ZEMUnicodeString& detail) const;
  // The two sections the accessors above leave out, alike: E_FAIL for a
  // null out-pointer, else S_OK with the section (null when absent). Borrowed.
  [[nodiscard]] HRESULT GetProductStructureNode(ZEMLightXmlElementItf** node);
  [[nodiscard]] HRESULT GetGeometricRepresentationSetNode(ZEMLightXmlElementItf** node);

  // Integrity certificate.
  // (h9, kovex check; ZEMKovexIntegrityTimes.cpp) The two times the check
  // compares, read-only: whether the archive holds a certificate entry and
  // its time as compared (seconds, offset included, shifted to local reading
  // for the 9- and 13-byte forms; 0 without certificate), and the newest time
  // of the entries whose name contains ".kovex" (hasKovexEntry false when
  // none does). S_OK, E_FAIL without import manager.
  [[nodiscard]] HRESULT GetIntegrityTimes(bool& hasCertificate, int64_t& certificateTime, bool& hasKovexEntry,
                            int64_t& newestEntryTime);
  // Compares the time of the archive's integrity certificate with that of
  // every entry whose name contains ".kovex": S_OK when none is newer (or the
  // check is switched off), ZEM_S_INTEGRITY_FAILED when one is, E_FAIL without import manager.
  // Writes its lines to ZEMKovexImportToolsTraces.
  [[nodiscard]] HRESULT CheckIntegrityCertificat();
  // The process-wide switch of that check, read once when the module is
  // loaded: off when CHECK_INTEGRITY_DESACTIVATE is defined, whatever its
  // value. The setter serves hosts and tests that cannot reload the module.
  static bool IsIntegrityCheckEnabled();
  static void SetIntegrityCheckEnabled(bool enabled);

  // Occurrence numbering.
  // Appends to occurrenceIds one number per "AlternateViewProperty" or
  // "DefaultViewProperty" child of view that has an "OccurenceId" child: the
  // number written there, else the number filed under that occurrence text
  // in ZEMKovexImportUtilities::_OccurenceHashDico, else 0. E_FAIL for a null
  // view or a null child (numbers appended so far stay), else S_OK.
  [[nodiscard]] HRESULT GetOccurenceIdList(ZEMLightXmlElementItf* view, ZEMRawCollint& occurrenceIds);
  // How many occurrences the numbering of this document gives a number to
  // (the same walk, nothing filed); 0 when there is nothing to number.
  // Always S_OK. The count stops at the numbering's occurrence budget.
  [[nodiscard]] HRESULT GetOccurenceCount(int& count);
  // What the opening's numbering did: how many occurrences it numbered and
  // whether it stopped at a budget (ZEMKovexNumberingBudget) before the end
  // of the product tree. S_OK when the opening numbered, S_FALSE when it did
  // not (opened from an element, or below schema 4), with 0 and false.
  [[nodiscard]] HRESULT GetOccurenceNumbering(int& numbered, bool& stopped);

  // Structure lookups.
  // Elements handed out are borrowed pointers into the tree; list arguments
  // belong to the caller, who receives borrowed elements appended to them.
  // The element of that identifier (possibly null when only other entities
  // name it): S_OK, or E_FAIL for a null out-pointer, no table, or an unknown id.
  [[nodiscard]] HRESULT GetInstance3DFromLocalID(int id, ZEMLightXmlElementItf** instance);
  [[nodiscard]] HRESULT GetInstanceRepFromLocalID(int id, ZEMLightXmlElementItf** instanceRep);
  [[nodiscard]] HRESULT GetReference3DFromLocalID(int id, ZEMLightXmlElementItf** reference);
  [[nodiscard]] HRESULT GetReferenceRepFromLocalID(int id, ZEMLightXmlElementItf** referenceRep);
  // The Reference3D of this document named by the instance's IsInstanceOf
  // text, whatever file that text names; null with S_OK when the instance has
  // no IsInstanceOf child. E_INVALIDARG for a null out-pointer, else E_FAIL
  // when the instance, its children or the reference are missing.
  [[nodiscard]] HRESULT GetReference3DFromInstance3D(int instanceId, ZEMLightXmlElementItf** reference);
  // The same, except that a reference into another document gives its file
  // ("stem.kovex") and identifier, with a null element; externalFile starts
  // empty and externalId at -1.
  [[nodiscard]] HRESULT GetReference3DFromInstance3D(int instanceId, ZEMLightXmlElementItf** reference,
                                       ZEMUnicodeString& externalFile, int& externalId);
  // The ReferenceRep the InstanceRep instantiates; below schema 4 a reference
  // into another document gives a backslash followed by its file, and its identifier.
  [[nodiscard]] HRESULT GetReferenceRepFromInstanceRep(ZEMLightXmlElementItf* instanceRep, ZEMLightXmlElementItf** referenceRep,
                                         ZEMUnicodeString& externalFile, int& externalId);
  // The Instance3D elements aggregated by the reference, in ascending
  // identifier order; instances is emptied first. E_FAIL for a null list, an
  // identifier below 1, no reference table or an unknown reference.
  [[nodiscard]] HRESULT GetInstancesFromReference3D(int referenceId, ZEMRawCollPV* instances);
  // The InstanceRep elements aggregated by the reference, in ascending
  // identifier order, appended to repInstances. ZEM_E_NULL_ARGUMENT for a null
  // argument or no reference table; E_FAIL for an unknown reference.
  [[nodiscard]] HRESULT GetRepInstancesFromReference3D(ZEMLightXmlElementItf* reference, ZEMRawCollPV* repInstances);
  // The representation formats whose owner is the ReferenceRep, in document
  // order, appended to repFormats. E_INVALIDARG for a null argument.
  [[nodiscard]] HRESULT GetRepFormatsFromRepReference(ZEMLightXmlElementItf* referenceRep, ZEMRawCollPV* repFormats);
  // The first child of the geometric representation set with that
  // identifier: S_OK, S_FALSE when there is none, E_FAIL without the set or
  // for a null out-pointer.
  [[nodiscard]] HRESULT GetRepresentationNode(unsigned int id, ZEMLightXmlElementItf** representation);
  // The specific extension with that identifier; E_FAIL for id 0, a null
  // out-pointer, no extension table or an unknown id.
  [[nodiscard]] HRESULT GetSpecificExtensionNode(unsigned int id, ZEMLightXmlElementItf** extension);
  // The element's associatedFile attribute (empty when absent); E_INVALIDARG for null.
  [[nodiscard]] HRESULT GetRepresentationUrn(ZEMLightXmlElementItf* element, ZEMUnicodeString& urn);
  // The texts of the V_discipline, V_usage and V_nature children (the last
  // of each tag wins): S_OK when exactly three such children exist, else
  // E_FAIL; E_INVALIDARG for a null element.
  [[nodiscard]] HRESULT GetRepresentationDelegation(ZEMLightXmlElementItf* element, ZEMUnicodeString& discipline,
                                      ZEMUnicodeString& usage, ZEMUnicodeString& nature);

 private:
  // The IsInstanceOf text of an instance, split by the syntax of the schema version.
  struct InstanceReference {
    bool found = false;  // the instance has an IsInstanceOf child
    bool isLocal = true;
    int id = 0;
    ZEMUnicodeString file;
  };
  // Resets reference to its defaults first: E_FAIL without children or at a
  // null child, else S_OK.
  [[nodiscard]] HRESULT ReadInstanceReference(ZEMLightXmlElementItf* instance, InstanceReference& reference);
  // The indexes the lookups build on first use (ZEMKovexDocumentIndex.h).
  ZEMKovexDocumentIndex& Index();
  std::unique_ptr<ZEMKovexDocumentIndex> _DocumentIndex;

 public:
  // Entity attributes.
  // Strings are assigned to, lists appended to; nothing is handed out to own.
  // The text of the first "V_Name", "V_description", "V_version" or
  // "PLM_ExternalID" child, assigned to the out-string, which is not cleared
  // first: S_FALSE when the out-string is then empty, else S_OK; E_FAIL for
  // an element without children or a null child, E_INVALIDARG for null.
  [[nodiscard]] HRESULT GetName(ZEMLightXmlElementItf* element, ZEMUnicodeString& name);
  [[nodiscard]] HRESULT GetDescription(ZEMLightXmlElementItf* element, ZEMUnicodeString& description);
  [[nodiscard]] HRESULT GetVersion(ZEMLightXmlElementItf* element, ZEMUnicodeString& version);
  [[nodiscard]] HRESULT GetExternalId(ZEMLightXmlElementItf* element, ZEMUnicodeString& externalId);
  // The id attribute as a number (-1 when it holds none) or as its text.
  [[nodiscard]] HRESULT GetEntityLocalID(ZEMLightXmlElementItf* element, int& id);
  [[nodiscard]] HRESULT GetEntityLocalID(ZEMLightXmlElementItf* element, ZEMUnicodeString& id);
  // The text of the first ExternalId child, else the name attribute; S_OK
  // for any element, E_INVALIDARG for null.
  [[nodiscard]] HRESULT GetEntityName(ZEMLightXmlElementItf* element, ZEMUnicodeString& name);
  // Appends the entity's user-defined attributes: the name (the child's tag
  // without its prefix) and the text of each, and the declared type (without
  // its prefix) of those that have one. S_FALSE when the entity has none on
  // file, E_FAIL at a null child, E_INVALIDARG for a null element.
  [[nodiscard]] HRESULT GetUserDefinedAttributes(ZEMLightXmlElementItf* element, ZEMListValZEMUnicodeString& names,
                                   ZEMListValZEMUnicodeString& types, ZEMListValZEMUnicodeString& values);

  // Representation location.
  // The representation element a ReferenceRep names in its associatedFile
  // attribute (or, when it has none, the first representation format owning
  // it names), or the one a representation format names. S_OK: an element
  // of this parser's tree, borrowed. 25: a copy of an element of another
  // document of the archive, owned by the caller, who deletes it. S_FALSE:
  // the section holds no child with the identifier. E_INVALIDARG for a null
  // argument; E_FAIL when there is no associated file, the reference is not
  // a representation or technological representation, there is no import
  // manager, the section is missing or a child is null. *representation is
  // written only with S_OK and 25.
  [[nodiscard]] HRESULT GetRepresentationFromReferenceRep(ZEMLightXmlElementItf* referenceRep,
                                            ZEMLightXmlElementItf** representation);
  [[nodiscard]] HRESULT GetRepresentationFromRepFormat(ZEMLightXmlElementItf* repFormat, ZEMLightXmlElementItf** representation);

  // Geometric representation buffers.
  // The bytes of a ReferenceRep's representation: decoded from Base64,
  // converted from XML to Lumo, or an archive entry as stored; repDocType
  // receives its document type ("REP_DOC_TYPE_EG1", "_TG1", "_TG2", "_UVR",
  // see ZEMKovexRepDocType.h) when one is found. The block is a malloc block
  // the caller frees with free; on a failure no block is handed out. S_OK,
  // ZEM_S_NO_DOCUMENT_TYPE (below schema 4), ZEM_E_NULL_ARGUMENT
  // for a null element or buffer pointer, E_FAIL or the status of the
  // decoder, the XML reader or the import manager.
  [[nodiscard]] HRESULT GetGeometricRepresentationBuffer(ZEMLightXmlElementItf* referenceRep, char** buffer, unsigned int& length,
                                           ZEMUnicodeString& repDocType);
  // The same from a reference text; from schema 4 on repDocType says what
  // the entry holds (TG1 entries are converted, others handed out as
  // stored, none is E_FAIL), below 4 it receives the type. E_FAIL for a null
  // buffer pointer or without import manager.
  [[nodiscard]] HRESULT GetRepBufferFromUrn(const ZEMUnicodeString& urn, char** buffer, unsigned int& length,
                              ZEMUnicodeString& repDocType);

  // Drawing and annotation buffers.
  // The payload of a drawing (a technological representation's
  // AssociatedData text, or from schema 4 on the archive entry as stored),
  // in a malloc block the caller frees with free. S_OK, ZEM_E_NULL_ARGUMENT for a
  // null argument or no import manager, E_FAIL when not found, or the
  // import manager's status.
  [[nodiscard]] HRESULT GetDrawingRepresentationBuffer(ZEMLightXmlElementItf* referenceRep, char** buffer, unsigned int& length);
  // The AssociatedData text of the "ANNOTATIONS3D" extension whose "id" is,
  // as text, what follows "loc:" in the element's associated file (the last
  // such extension wins), in a malloc block of its byte length that the
  // caller frees with free. length is 0 first. S_OK, ZEM_E_NULL_ARGUMENT for a null
  // argument or no specific extension set, else E_FAIL.
  [[nodiscard]] HRESULT Get3DVarnRepresentationFromReferenceRep(ZEMLightXmlElementItf* referenceRep, char** buffer,
                                                  unsigned int& length);
  [[nodiscard]] HRESULT Get3DVarnRepresentationFromRepFormat(ZEMLightXmlElementItf* repFormat, char** buffer, unsigned int& length);

  // Graphic properties lookup.
  // Elements handed out are borrowed pointers into the tree; lists are the
  // caller's, filled with borrowed elements or plain numbers.
  // The GraphicProperties child of the first aspect whose aspectOwner text
  // equals element's id text (compared as texts): S_OK, 5 when none (the
  // first owning aspect decides), E_FAIL for the id "-1" or a null child,
  // E_INVALIDARG for a null argument. *graphicProperties is null unless S_OK.
  [[nodiscard]] HRESULT GetGraphicPropertiesNode(ZEMLightXmlElementItf* element, ZEMLightXmlElementItf** graphicProperties);
  // The first GraphicProperties child of the aspect: S_OK, 5 for a null
  // aspect, one without children or without such a child, E_FAIL for a null
  // child or a null out-pointer. Written only on S_OK.
  [[nodiscard]] HRESULT GetGraphicPropertiesNodeFromSubElementGPAspect(ZEMLightXmlElementItf* aspect,
                                                         ZEMLightXmlElementItf** graphicProperties);
  // The aspect's elementId list appended to elementIds by
  // ZEMKovexLightTranslatorServices::TranslateIntegerList, whose status it
  // answers; E_INVALIDARG for a null aspect.
  [[nodiscard]] HRESULT GetElementIDListFromSubElementGPAspect(ZEMLightXmlElementItf* aspect, ZEMRawCollint& elementIds);
  // Replaces *aspects by the sub-element aspects naming the ReferenceRep as
  // owner, document order: S_OK (possibly empty), S_FALSE when the id was
  // never indexed (list untouched), E_INVALIDARG for a null argument or no
  // ReferenceRep table.
  [[nodiscard]] HRESULT GetAspectListFromReferenceRep(ZEMLightXmlElementItf* referenceRep, ZEMRawCollPV* aspects);
  // The first material with that identifier: 13 basic, 15 texture, E_FAIL
  // for another kind (*material set) or a null entry, 12 when there is none
  // (*material untouched), E_INVALIDARG for a null out-pointer.
  [[nodiscard]] HRESULT GetGraphicMaterialNode(unsigned int materialId, ZEMLightXmlElementItf** material);
  // The dressing of the first SurfaceAttributesType child: its Color (9),
  // else its MaterialId (10), else its MaterialApplication (11) child,
  // whatever their order; 8 with *dressing null when it holds none, 8 with
  // *dressing untouched when there is no surface attributes child. E_FAIL
  // for surface attributes without children or a null out-pointer,
  // E_INVALIDARG for a null element.
  [[nodiscard]] HRESULT GetSurfaceAttributesElement(ZEMLightXmlElementItf* graphicProperties, ZEMLightXmlElementItf** dressing);

  // Attribute decoding.
  // Out-parameters are the caller's; nothing is handed out to own.
  // Red, green, blue (each required) and alpha of a colour element; a
  // component without "." reads its "," as the decimal mark and one that is
  // not a number leaves the caller's value. 20 with alpha, 21 without (alpha
  // untouched), 22 alpha only (red, green, blue all -1), 8 all -1 and no
  // alpha; E_FAIL at the first empty component, E_INVALIDARG for null.
  [[nodiscard]] HRESULT GetColor(ZEMLightXmlElementItf* color, double& red, double& green, double& blue, double& alpha);
  // Line type (1 Solid .. 7 JisAxis, 0xFFFFFFFF otherwise), thickness (-1
  // when none) and the RGBA colour of the first LineAttributesType child:
  // S_OK with its Color child, 16 when it has children but no Color, S_FALSE
  // when it has none; E_FAIL without line attributes, E_INVALIDARG for null.
  [[nodiscard]] HRESULT GetLineAttributes(ZEMLightXmlElementItf* graphicProperties, double& red, double& green, double& blue,
                            unsigned int& lineType, float& thickness);
  // Visible and selectable (1 unless the text is "false") of the first
  // GeneralAttributesType child: S_OK; E_FAIL without one (flags
  // untouched), E_INVALIDARG for null.
  [[nodiscard]] HRESULT GetBehaviourAttributes(ZEMLightXmlElementItf* graphicProperties, unsigned char& visible,
                                 unsigned char& selectable);

  // Alternate views.
  // Elements handed out are borrowed; the relative position is a new[]
  // array of 12 doubles the caller delete[]s, also after a failure.
  // Appends the view numbers (0, the default view) and files the default
  // view under 0: S_OK, or 8 without a default view (list untouched).
  [[nodiscard]] HRESULT GetAlternateViewList(ZEMRawCollint& viewNumbers);
  // The view filed under viewNumber, its name and its last Description
  // text: S_OK; E_FAIL before GetAlternateViewList, for an unknown number, a
  // null out-pointer or a null child.
  [[nodiscard]] HRESULT GetAlternateView(int viewNumber, ZEMLightXmlElementItf** view, ZEMUnicodeString& name,
                           ZEMUnicodeString& description);
  // The first AlternateViewProperty or DefaultViewProperty child whose
  // OccurenceId names occurrenceNumber, by number or by occurrence key text:
  // S_OK, 8 when none does, E_FAIL for a null view or a null child met first.
  [[nodiscard]] HRESULT GetAlternateViewProperty(ZEMLightXmlElementItf* view, int occurrenceNumber,
                                   ZEMLightXmlElementItf** property);
  // The property's RelativePosition (12 doubles), GraphicProperties and
  // AlternateRepresentation text; the last child of a tag decides, and an
  // earlier array of the same call is released. Outputs without a child
  // keep the caller's values. S_OK; E_FAIL for a null argument, a null
  // child or a position that does not read.
  [[nodiscard]] HRESULT GetAlternateViewPropertyData(ZEMLightXmlElementItf* property, double** relativePosition,
                                       ZEMLightXmlElementItf** graphicProperties,
                                       ZEMUnicodeString& alternateRepresentation);
  // The view's first Viewpoint child and its kind: 17 custom, 18
  // perspective, 19 parallel, E_FAIL for another kind (*viewpoint set); 8
  // when there is none; E_FAIL for a null argument or a null child.
  [[nodiscard]] HRESULT GetAlternateViewViewpoint(ZEMLightXmlElementItf* view, ZEMLightXmlElementItf** viewpoint);

  // Viewpoint decoding.
  // Vectors (3 floats) and matrices (12 floats) are new[] arrays the caller
  // delete[]s, also after a failure; an output whose child is absent is not
  // written, and a repeated child releases the array read before it.
  // Position, sight, right and up vectors, then the attributes in order:
  // target distance (required), near plane (1.0 when absent), far plane
  // (10000.0 when absent), field of view or visualized height (required).
  // S_OK; E_FAIL at the first failure (no children, a null child, an empty
  // vector text or one that does not read, a required attribute absent, an
  // attribute that is not a number), E_INVALIDARG for a null argument.
  [[nodiscard]] HRESULT GetConicViewpointData(ZEMLightXmlElementItf* viewpoint, float** position, float** sight, float** right,
                                float** up, float& targetDistance, float& nearPlaneDistance,
                                float& farPlaneDistance, float& fieldOfView);
  [[nodiscard]] HRESULT GetCylindricViewpointData(ZEMLightXmlElementItf* viewpoint, float** position, float** sight,
                                    float** right, float** up, float& targetDistance, float& nearPlaneDistance,
                                    float& farPlaneDistance, float& visualizedHeight);
  // The ViewMatrix and ProjectionMatrix children (12 floats each): S_OK;
  // E_FAIL for no children, a null child or a matrix that does not read,
  // E_INVALIDARG for a null argument.
  [[nodiscard]] HRESULT GetCustomViewpointData(ZEMLightXmlElementItf* viewpoint, float** viewMatrix, float** projectionMatrix);

  // Number tokens and instance matrices.
  // The twelve numbers of the instance's RelativeMatrix child, in a new[]
  // array of 12 that the caller delete[]s, also after a failure: S_OK (null
  // array when there is no such child), E_FAIL for an instance without
  // children, a null child, an empty text or a token that is not a number
  // (numbers read so far kept, zeros after them), E_INVALIDARG for null.
  [[nodiscard]] HRESULT GetInstanceMatrix(ZEMLightXmlElementItf* instance, float** matrix);
  [[nodiscard]] HRESULT GetInstanceMatrix(ZEMLightXmlElementItf* instance, double** matrix);

 private:
  // Number list readers: read the space-separated number at or after start
  // (a "," is the decimal mark in a token without "."), end receiving the
  // position of the space after it or -1 for the last token. E_FAIL when a
  // token followed by a space holds no number (value untouched, end
  // written); a last token without a number gives S_OK, the float reader
  // storing 0. At start 0 in a text without any space: S_OK, nothing
  // written. A start past the end reads an empty last token; E_FAIL for a
  // null value.
  [[nodiscard]] static HRESULT ReadFloatToken(const ZEMUnicodeString& text, int start, float* value, int& end);
  [[nodiscard]] static HRESULT ReadDoubleToken(const ZEMUnicodeString& text, int start, double* value, int& end);
  friend struct ZEMKovexNumberTokensPeer;

 private:
  // Steps of the parsing sequence.
  // Version check, section scan, entity indexing, then the dropping of the
  // tables that stayed empty. Answers the version step's status (S_OK or
  // 23), a negative version status unchanged, or E_FAIL when the section
  // scan or the indexing failed.
  [[nodiscard]] HRESULT RunParsingSequence();
  // Schema version from the manifest (when NEW_VERSION_ACTIVE is defined) or
  // from the header: S_OK, 23, 0x80000004 or E_FAIL.
  [[nodiscard]] HRESULT ReadSchemaVersion();
  // Remembers the root's top-level sections and indexes representations,
  // materials and specific extensions: S_OK or E_FAIL.
  [[nodiscard]] HRESULT ScanSections();
  // One walk over the product structure filling the entity tables: S_OK or E_FAIL.
  [[nodiscard]] HRESULT IndexEntities();
  // Indexes one child of the product structure under its kind.
  // rootId is null when the root number does not fit an int.
  void IndexEntity(ZEMLightXmlElementItf* element, const int* rootId, const ZEMListValZEMUnicodeString& prefixes);
  // Kinds and identifier texts of the entities refused by the indexing.
  ZEMListValZEMUnicodeString _RefusedKinds;
  ZEMListValZEMUnicodeString _RefusedIdentifiers;
  // The prefixes declared by "xmlns:" attributes of the product structure, in attribute order.
  static void CollectNamespacePrefixes(const ZEMLightXmlElementItf* productStructure,
                                       ZEMListValZEMUnicodeString& prefixes);
  // Declared types of user-defined attributes, from the ".xsd" entries: S_OK or E_FAIL.
  [[nodiscard]] HRESULT BuildSchemaTypeTable();
  // Files the element's children whose tag begins with a declared prefix
  // under its identifier: S_OK, S_FALSE (no prefix) or E_FAIL.
  [[nodiscard]] HRESULT CollectUserDefinedAttributes(const ZEMListValZEMUnicodeString* prefixes, ZEMLightXmlElementItf* element);
  friend class ZEMKovexParsingTestPeer;

  // References and URNs.
  // Splits a reference text of a document below schema 4 ("urn:KOVEX:" type
  // ":" scope ":" rest). S_OK when the text starts with "urn:KOVEX:", else
  // E_FAIL with nothing written. Out-parameters are written only in the
  // cases that find their piece; missing pieces read as the empty text.
  [[nodiscard]] static HRESULT ParseUrn(const ZEMUnicodeString& urn, int& kind, bool& isLocal, int& id, ZEMUnicodeString& file);
  // Splits a reference text of a document of schema 4 or later: a bare
  // identifier, or "urn:KOVEX:" stem ".kovex#" identifier. Cannot fail.
  static void ParseReference(const ZEMUnicodeString& reference, int& id, ZEMUnicodeString& file);
  friend struct ZEMKovexReferenceParsingPeer;

  // Representation steps.
  // The associated file of a ReferenceRep: its own attribute, else that of
  // the first representation format owning it (E_FAIL when none does, the
  // value is empty or the format list holds a null entry). fromRepFormat
  // tells where the text came from.
  [[nodiscard]] HRESULT FindAssociatedFile(ZEMLightXmlElementItf* referenceRep, ZEMUnicodeString& associatedFile,
                             bool& fromRepFormat);
  // The representation-format fallback of FindAssociatedFile alone.
  [[nodiscard]] HRESULT FindRepFormatAssociatedFile(ZEMLightXmlElementItf* referenceRep, ZEMUnicodeString& associatedFile);
  // The representation element an associated file names: S_OK (borrowed),
  // 25 (a caller-owned copy from another document), S_FALSE or E_FAIL.
  [[nodiscard]] HRESULT ResolveAssociatedFile(const ZEMUnicodeString& associatedFile, ZEMLightXmlElementItf** representation);
  // The first child of the section (1 representations, 3 technological
  // representations) whose "%u" identifier equals id: S_OK, S_FALSE when
  // none does or the section is empty, E_FAIL without section or at a null
  // child met before a match.
  [[nodiscard]] HRESULT FindSectionChild(int kind, unsigned int id, ZEMLightXmlElementItf*& child);
  // The document type of a representation element or ReferenceRep from its
  // format and version, or the empty text. uvrMajorAtMostTwo chooses the
  // rule of representation elements (UVR major at most 2) over that of
  // ReferenceReps (UVR major 1 or 2).
  static ZEMUnicodeString ComputeRepDocType(const ZEMLightXmlElementItf& element, bool uvrMajorAtMostTwo);
  // The bytes of the representation element with that identifier.
  [[nodiscard]] HRESULT GetRepBufferFromId(unsigned int id, char** buffer, unsigned int& length, ZEMUnicodeString& repDocType);
  // A whole XML representation entry converted to Lumo.
  [[nodiscard]] HRESULT GetLumoBufferFromEntry(const ZEMUnicodeString& entryName, char** buffer, unsigned int& length);
  // The bytes a representation reference names, by the syntax of the schema version.
  [[nodiscard]] HRESULT DispatchRepReference(const ZEMUnicodeString& reference, char** buffer, unsigned int& length,
                               ZEMUnicodeString& repDocType);
  // The AssociatedData payload of the technological representation with that identifier.
  [[nodiscard]] HRESULT GetDrawingBufferFromId(unsigned int id, char** buffer, unsigned int& length);
  // The drawing bytes an associated file names, by the syntax of the schema version.
  [[nodiscard]] HRESULT DispatchDrawingReference(const ZEMUnicodeString& reference, char** buffer, unsigned int& length);
  // The annotation payload named by "loc:" in associatedFile.
  [[nodiscard]] HRESULT GetAnnotationBuffer(const ZEMUnicodeString& associatedFile, char** buffer, unsigned int& length);
  friend struct ZEMKovexRepresentationPeer;

  // Occurrence numbering steps.
  // Files the key of every occurrence of the product tree with its number
  // (from 2, walk order) in ZEMKovexImportUtilities::_OccurenceHashDico; a
  // key already filed keeps its number. Stops at the numbering budget, which
  // it reports through ReportNumberingStop. S_OK, or E_FAIL when there is no
  // root reference or the walk stopped at the budget.
  [[nodiscard]] HRESULT NumberOccurences();
  enum class NumberingStop { None, Occurrences, KeyBytes };
  // The walk shared by the numbering and the count: every top-level
  // occurrence, then NumberChildOccurences below it, filing keys or only
  // counting; numbered receives how many occurrences got a number, stop
  // the budget that ended the walk early (E_FAIL then).
  [[nodiscard]] HRESULT NumberOccurencesWithin(const ZEMKovexNumberingBudget& budget, bool fileKeys, int& numbered,
                                 NumberingStop& stop);
  struct OccurrenceWalk;
  // Numbers the occurrences below the one filed as node (an instance of
  // instanceId), depth first on an explicit stack; an instance whose
  // reference is already on the current path closes a cycle and is numbered
  // without anything below it. S_OK, or E_FAIL when the budget ran out.
  [[nodiscard]] HRESULT NumberChildOccurences(int instanceId, int32_t node, OccurrenceWalk& walk);
  // The Reference3D identifier an Instance3D instantiates in this document:
  // S_OK, S_FALSE when it lies in another document, E_FAIL when not found.
  [[nodiscard]] HRESULT FindInstancedReference(int instanceId, int& referenceId);
  // The Instance3D elements aggregated by the reference (ascending
  // identifiers; the stored list is sorted in place), followed, when
  // withInstanceReps and there is at least one, by its InstanceRep elements.
  // E_FAIL when the reference has no entry.
  [[nodiscard]] HRESULT CollectReferenceChildren(int referenceId, bool withInstanceReps, ZEMRawCollPV& instance3Ds,
                                   ZEMRawCollPV& instanceReps);
  // Writes the line of a budget that stopped the numbering to the trace
  // channel and records it as the opening's failure detail (the opening
  // itself succeeds).
  void ReportNumberingStop(const ZEMUnicodeString& detail);
  bool _NumberingAttached = false;  // the dictionary counts this parser among its users
  bool _NumberingRan = false;
  int _OccurencesNumbered = 0;
  NumberingStop _NumberingStop = NumberingStop::None;

  // Reads entries through manager (borrowed; it outlives this parser)
  // instead of the process-wide manager: for a short-lived parser of another
  // document of the archive a parser has open. Call before opening.
  void ReadEntriesThrough(ZEMIKovexImportManager* manager) { _ImportManager = manager; }
  friend struct ZEMKovexOtherDocumentAccess;

  [[nodiscard]] static HRESULT CopyOut(ZEMLightXmlElementItf* member, ZEMLightXmlElementItf** out);

  ZEMLightXmlElementItf* _RootNode;
  ZEMLightXmlElementItf* _ProductStructureNode;
  ZEMLightXmlElementItf* _DefaultSessionPropertiesNode;
  ZEMLightXmlElementItf* _ProductStructureRootReference;
  ZEMLightXmlElementItf* _GeometricRepresentationSetNode;
  ZEMLightXmlElementItf* _GraphicMaterialSetNode;
  ZEMLightXmlElementItf* _DefaultViewNode;
  ZEMLightXmlElementItf* _SpecificExtensionSetNode;
  // Tables filled by the opening (null once dropped because they stayed
  // empty), and the view table filled by GetAlternateViewList.
  ZEMKovexIndexTable<ZEMKovexIdEntry>* _AlternateViewTable;
  ZEMKovexIndexTable<ZEMKovexIdEntry>* _Instance3DTable;
  ZEMKovexIndexTable<ZEMKovexIdListEntry>* _Reference3DTable;
  ZEMKovexIndexTable<ZEMKovexIdEntry>* _InstanceRepTable;
  ZEMKovexIndexTable<ZEMKovexNodeListEntry>* _ReferenceRepTable;
  ZEMKovexIndexTable<ZEMKovexIdEntry>* _SpecificExtensionTable;
  ZEMKovexIndexTable<ZEMKovexIdEntry>* _RepresentationTable;
  ZEMKovexIndexTable<ZEMKovexKeyNodeList>* _UserDefinedAttributeTable;
  ZEMKovexIndexTable<ZEMKovexKeyString>* _SchemaTypeTable;
  ZEMRawCollPV _GraphicPropertiesAspectList;
  ZEMRawCollPV _RepFormatList;
  ZEMRawCollPV _GraphicMaterialList;
  ZEMRawCollint _GraphicMaterialIdList;
  ZEMUnicodeString _TempDirectory;
  ZEMUnicodeString _FilePath;
  // What the parser reads its entries through (borrowed): the process-wide
  // manager, the parser's own document manager once it opened a path, or
  // the manager of the parser whose archive holds this document.
  ZEMIKovexImportManager* _ImportManager;
  ZEMIKovexImportManager* _SharedImportManager;    // the process-wide manager, one reference
  ZEMIKovexImportManager* _DocumentImportManager;  // one reference, null until a path is opened
  bool _ImportManagerCreatedHere;
  bool _IntegrityCertified;
  bool _IntegrityChecked;
  int _SchemaMajorVersion;
  int _SchemaMinorVersion;
  int _PrivateMajorVersion;
  int _PrivateMinorVersion;
  bool _NewSchemaVersionRead;
  bool _ExternalIdFound;

  // The cause of the last failure; see GetFailureDetail.
  ZEMUnicodeString _FailureDetail;
  // Records the cause of a failure (a later one replaces it). Answers status.
  HRESULT RecordFailureDetail(const ZEMUnicodeString& detail, HRESULT status = E_FAIL);
  // Records the import manager's cause of its last failure, after what.
  void RecordManagerFailure(const char* what);
};
