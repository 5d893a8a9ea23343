// Injected at document start, before any page script: the page's only door to the host.
#pragma once

namespace sv::host {

// Carries the page's calls to the host. The script takes the message channel by the literal name
// storvane, so this constant and the script text must change together. invoke refuses an argument
// that is itself an ArrayBuffer or a view, posts {command, args}, and settles its promise with the
// reply, undefined becoming null and any error becoming a string. Without a channel, or when
// __STORVANE_HOST__ is already there, the script does nothing; once defined, the object is frozen
// and cannot be replaced.
inline constexpr const char* kBridgeHandlerName = "storvane";

// Calls reject with a string, as the interface's callers expect an error text.
inline constexpr const char* kBridgeScript = R"JS((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.storvane;
  if (!channel || window.__STORVANE_HOST__) return;
  var post = channel.postMessage.bind(channel);
  function asText(error) {
    if (typeof error === 'string') return error;
    if (error && typeof error.message === 'string') return error.message;
    return String(error);
  }
  function isBytes(value) {
    return value instanceof ArrayBuffer || ArrayBuffer.isView(value);
  }
  function invoke(command, args) {
    var sent;
    if (args && typeof args === 'object') {
      for (var key in args) {
        if (Object.prototype.hasOwnProperty.call(args, key) && isBytes(args[key]))
          return Promise.reject('Argument ' + key + ' cannot be bytes; send Base64 text');
      }
    }
    try {
      sent = post({ command: String(command), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(asText(e));  // a value that cannot be cloned
    }
    return Promise.resolve(sent).then(
      function (value) { return value === undefined ? null : value; },
      function (error) { throw asText(error); });
  }
  Object.defineProperty(window, '__STORVANE_HOST__', {
    value: Object.freeze({ invoke: invoke }),
    writable: false, enumerable: false, configurable: false
  });
})();
)JS";

}  // namespace sv::host
