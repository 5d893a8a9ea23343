#include "access/pin_verifier.h"
#include "api/operations.h"

namespace sv {

void registerAccessOperations(Registry& r) {
    // The installation's initial PINs, checked and turned into verifiers; the PINs go no further.
    r.add("makeInitialPins", [](Session& s, const json& a) {
        const auto pins = makeInitialPins(*s.ports().crypto, argString(a, 0), argString(a, 1),
                                          argString(a, 2));
        return json{{"owner", pins.owner}, {"admin", pins.admin}, {"cashier", pins.cashier}};
    });
}

}  // namespace sv
