/*
 * Keeps the ports and turns database writes into a pending save request.
 */
#include "api/session.h"

namespace sv {

Session::Session(Ports ports) : ports_(std::move(ports)) {
    db_.onWrite = [this] { saveRequested_ = true; };
}

}  // namespace sv
