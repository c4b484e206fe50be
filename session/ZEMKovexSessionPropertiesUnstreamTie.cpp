// The interface object that gives the session-properties late type
// ZEMIKovexUnstream, forwarding to the unstream extension; one per object.
#include "ZEMEKovexDefaultSessionPropertiesUnstream.h"
#include "ZEMKovexDefaultSessionProperties.h"
#include "ZEMKovexSessionPropertiesTie.h"

namespace {

// Forwards the three unstream operations in the same way: a context on the stack, the extension
// bound through it, then the call.
class TIEZEMIKovexUnstreamZEMEKovexDefaultSessionPropertiesUnstream final
    : public ZEMKovexSessionPropertiesTie<TIEZEMIKovexUnstreamZEMEKovexDefaultSessionPropertiesUnstream,
                                          ZEMIKovexUnstream, ZEMEKovexDefaultSessionPropertiesUnstream> {
 public:
  static constexpr const ZEMIID& kIID = IID_ZEMIKovexUnstream;
  static constexpr const char* kInterfaceName = "ZEMIKovexUnstream";
  // The linked kind makes Create ask Tie_Link first and return the tie it finds; a new one is
  // built only when there is none.
  static constexpr int kClassKind = ZEMClassTieLinked;

  HRESULT Unstream(ZEMLightXmlElementItf* element, ZEMBaseUnknown* target, ZEMBaseUnknown** result) override {
    Tie_StackCtx context(TieData());
    return BoundExtension(context)->Unstream(element, target, result);
  }
  // The extension class declares only Unstream itself, so this call and UnstreamTechnoRep reach
  // what it inherits from ZEMExtIKovexUnstream.
  HRESULT UnstreamInto(ZEMLightXmlElementItf* element, ZEMBaseUnknown* target) override {
    Tie_StackCtx context(TieData());
    return BoundExtension(context)->UnstreamInto(element, target);
  }
  HRESULT UnstreamTechnoRep(ZEMLightXmlElementItf* element, ZEMBaseUnknown** representation) override {
    Tie_StackCtx context(TieData());
    return BoundExtension(context)->UnstreamTechnoRep(element, representation);
  }
};

}  // namespace

// The tie class is local to this file, so other code obtains one through this function.
ZEMBaseUnknown* CreateTIEZEMIKovexUnstreamZEMEKovexDefaultSessionPropertiesUnstream(ZEMBaseUnknown* object,
                                                                                  ZEMBaseUnknown* other) {
  return TIEZEMIKovexUnstreamZEMEKovexDefaultSessionPropertiesUnstream::Create(object, other);
}
