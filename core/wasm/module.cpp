// The WebAssembly module is the core library behind its flat boundary (api/c_api.h). Taking the
// version's address keeps the boundary's unit in the link; the exports list names the rest.
#include "api/c_api.h"

extern "C" int (*const sv_keep_boundary)() = &sv_api_version;
