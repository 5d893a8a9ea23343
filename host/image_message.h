// The one message between the window's web-process extension and the host: the page asks for
// storvane.sqlite, the host answers with a status, a reason, the page's writer token, the name a
// damaged file was kept under (or "") and, on 200, the file's descriptor.
#pragma once

namespace sv::host {

inline constexpr const char* kImageMessage = "storvane.database-image";
// The reply's parameters: (status, reason, writer, setAside); statuses as GET /__db/image answers.
inline constexpr const char* kImageReplyType = "(usss)";
// Only our own pages may ask.
inline constexpr const char* kOwnPagePrefix = "storvane://localhost/";

}  // namespace sv::host
