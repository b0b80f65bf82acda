// The HTML legaliser: repairs the nesting of one page's marker list before
// its elements are built.
#pragma once

#include "HTMLParse.h"

// Repairs *marks in place (markers dropped as type -1, end and begin markers
// inserted) and takes the page's BASE tag into cached_url and url_base_override.
// Stops at the first end tag it cannot match; the rest stays as written.
void LegalizeHTML(MarkInfo** marks);
