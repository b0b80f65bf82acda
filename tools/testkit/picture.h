// Pictures of windows as PNG files, for the demos and for looking at a drawing
// a test got wrong. Under Wine's null driver nothing reaches a screen, but a
// window's pixels can be read back from its device context.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace testkit {

// Writes `width` x `height` pixels, rows top to bottom, each pixel 0x00RRGGBB,
// as an 8-bit RGB PNG. False when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const uint32_t* pixels);

// Has `window` repaint itself (with its frame and children), reads its pixels
// back and writes them as a PNG. False when the window is not there or the file fails.
bool SaveWindowPng(HWND window, const std::string& path);

}  // namespace testkit
