// Pictures of a page: downloaded, converted into rich-text files through the
// GIF import filter, and kept in the image cache.
#pragma once

#include "cache.h"

// The element builder's image loader: the cached or newly converted image of
// `url` (relative to the page being converted), or null. With `dont_load`
// set, or after an interrupted load, only cached images are answered.
ImageRecord* LoadImage(const char* url, int dont_load);
// Converts the GIF file into a rich-text file, registered for deletion at
// process end; its path (a buffer shared by every conversion) or null.
// *temporary is 1 on success; width and height are 0 (the filter reports none).
char* ReadBitmap(const char* gif, int* temporary, int* width, int* height, int* spare);
