// The interface object that gives the session-properties late type
// ZEMICreateInstance, forwarding to the create-instance extension.
#include "ZEMEKovexDefaultSessionPropertiesCreateInstance.h"
#include "ZEMKovexDefaultSessionProperties.h"
#include "ZEMKovexSessionPropertiesTie.h"

namespace {

// Passes itself to its base as a template argument, so the base can read the three constants below
// and build this class in Create.
class TIEZEMICreateInstanceZEMEKovexDefaultSessionPropertiesCreateInstance final
    : public ZEMKovexSessionPropertiesTie<TIEZEMICreateInstanceZEMEKovexDefaultSessionPropertiesCreateInstance,
                                          ZEMICreateInstance, ZEMEKovexDefaultSessionPropertiesCreateInstance> {
 public:
  static constexpr const ZEMIID& kIID = IID_ZEMICreateInstance;
  static constexpr const char* kInterfaceName = "ZEMICreateInstance";
  // With this kind the Tie_Link lookup in Create is compiled out, so each successful call makes a
  // new tie.
  static constexpr int kClassKind = ZEMClassTie;

  HRESULT CreateInstance(void** object) override {
    // A named local lives until the forwarded call has returned, which keeps the extension's
    // binding in place throughout.
    Tie_StackCtx context(TieData());
    return BoundExtension(context)->CreateInstance(object);
  }
};

}  // namespace

ZEMBaseUnknown* CreateTIEZEMICreateInstanceZEMEKovexDefaultSessionPropertiesCreateInstance(ZEMBaseUnknown* object,
                                                                                        ZEMBaseUnknown* other) {
  return TIEZEMICreateInstanceZEMEKovexDefaultSessionPropertiesCreateInstance::Create(object, other);
}
