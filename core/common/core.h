// What one running core holds: the ports, the connection and the installation's initial PINs.
#pragma once

#include <string>

#include "data/database.h"
#include "ports/ports.h"

namespace sv {

// PIN verifiers of the three default users, from the installation configuration.
struct InitialPins {
    std::string owner;
    std::string admin;
    std::string cashier;
    bool complete() const { return !owner.empty() && !admin.empty() && !cashier.empty(); }
};

class Core {
  public:
    explicit Core(Ports ports);

    Ports& ports() { return ports_; }
    Database& db() { return db_; }
    const InitialPins& initialPins() const { return pins_; }
    void setInitialPins(InitialPins pins) { pins_ = std::move(pins); }

    // True once since the last call when anything asked for the image to be saved.
    bool takeSaveRequest() {
        const bool was = saveRequested_;
        saveRequested_ = false;
        return was;
    }
    void requestSave() { saveRequested_ = true; }

  private:
    Ports ports_;
    Database db_;
    InitialPins pins_;
    bool saveRequested_ = false;
};

}  // namespace sv
