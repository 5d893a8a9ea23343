// The window `main` with its web view, the private scheme and the bridge.
#pragma once

#include "context.h"
#include "single_instance.h"

namespace sv::host {

// Runs the window until it closes. Returns the exit status: 0, or 101 after printing why the
// application could not be run. Later copies that reach `instance` bring the window forward.
int runApplication(AppContext& context, int& argc, char**& argv,
                   const InstanceLock* instance = nullptr);

}  // namespace sv::host
