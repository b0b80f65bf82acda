// A small in-process OLE server for the container's tests: "OmbraTest.Sketch",
// whose content is a text kept in the stream "Sketch" of its storage.
#pragma once
#include <windows.h>

// {6F1D2A40-8C3B-4E52-9A61-2B7D0C5E3F11}
static const CLSID CLSID_OmbraSketch = {0x6f1d2a40, 0x8c3b, 0x4e52, {0x9a, 0x61, 0x2b, 0x7d, 0x0c, 0x5e, 0x3f, 0x11}};
#define SKETCH_STREAM L"Sketch"
// Text that a new (InitNew) object holds.
#define SKETCH_NEW_CONTENT "new sketch"
// Content a sketch refuses to save.
#define SKETCH_UNSAVABLE_CONTENT "cannot be saved"
// The verb that gives a sketch that content.
#define SKETCH_VERB_SPOIL 7
