// The built-in icons of directory listings and menus ("internal-NAV-<name>"):
// small pictures drawn by the library itself and written at start-up as
// rich-text files, so that no outside directory supplies what goes into pages.
#pragma once

#include <stddef.h>

// The picture of icon `name` as a GIF; false for an unknown name.
bool IconGif(const char* name, unsigned char* gif, size_t size, size_t* length);
// Writes icon `name` as a rich-text file (one graphic record) at `path`; false
// when the name is unknown or the file cannot be written.
bool WriteIconFile(const char* name, const char* path);
