/*
 * Stores the ports and lets database writes raise the save flag.
 */
#include "common/core.h"

namespace sv {

Core::Core(Ports ports) : ports_(std::move(ports)) {
    // The callback holds this object's address, so the Core must stay in place.
    db_.onWrite = [this] { saveRequested_ = true; };
}

}  // namespace sv
