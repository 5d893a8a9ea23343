// The fixture executable serves the test pages instead of the interface.
#include "resources.h"

namespace sv::host {

ResourceTable fixtureResources();
ResourceTable applicationResources() {
    return fixtureResources();
}

}  // namespace sv::host
