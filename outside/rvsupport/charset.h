// The character-set objects of the 'CLS ' service (charset.cpp).
#pragma once

#include "rvsupport.h"

// The 'CLS ' service object: a set object of its own that also makes new ones.
VXSObject* ClsServiceObject();
