// The flat boundary of the core: JSON text in, JSON text out, one response buffer.
// The names here are the versioned export list (see exports.txt); change both together.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Version of this boundary; the interface refuses a module of another version.
int sv_api_version();

// Each call below fills the response buffer and returns its length in bytes (-1 on failure
// of an image export, with the error text in the buffer). The caller copies the buffer out
// of sv_response() and then calls sv_release(), before any other call: an export between
// transactions hands out the database's own file, not a copy. A failed export leaves its error as
// NUL-ended text.
int sv_call(const char* operation, const char* argsJson);
// Opens the image written into the buffer sv_image_buffer handed out; the buffer becomes the
// database's own memory, so a large image is copied into the module once and never again.
int sv_open_image(const char* initialPinsJson);
int sv_open_new(int withDemoProducts, const char* initialPinsJson);
// Checks the image written into the sv_image_buffer buffer as a backup to restore, in a
// connection of its own (the open database is untouched), and frees it. The result is null when
// it may be restored, else the refusal for the person restoring.
int sv_check_backup_image();
int sv_export_image();
// The pages that commits changed since the last take (or since the database was opened), merged,
// as one page batch (core/data/page_batch.h); 0 when nothing changed, -1 with the error text when
// no database is open. Opening takes nothing: the first batch after an open holds what the open
// itself wrote (schema, migrations), relative to the image it was opened from.
int sv_take_pages();
const std::uint8_t* sv_response();
void sv_release();

// A buffer of `length` bytes for the image the next sv_open_image or sv_check_backup_image
// takes (null when out of memory); a second call replaces it.
std::uint8_t* sv_image_buffer(int length);

// Scratch memory for arguments the caller writes into the module.
void* sv_alloc(int size);
void sv_free(void* pointer);
}
