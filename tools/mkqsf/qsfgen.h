// Database fixtures from a readable description, one statement a line
// ('#' starts a comment; indentation is free):
//   title <text>                       the database title
//   template <name>                    the name it is a template of (a template)
//   document | form <name> | view <name> | agent <name>
//                                      starts a note of that class (design
//                                      notes get "$TITLE" <name>)
//   <Item> = <formula>                 an item of the current note: the value
//                                      of a formula of constants, e.g. "a" : "b",
//                                      12, [2026-12-01]
//   readers <Item> = <formula>         a Readers item (names who may read the
//   authors <Item> = <formula>         document) or an Authors item
//   select <formula>                   a view's selection ("$FORMULA") or an
//                                      agent's document selection
//   action <formula>                   an agent's formula action
//   script <line>                      a line of an agent's script (in order)
//   column <title> | <item or =formula> | [sorted] [category] [hidden] [response]
//   default                            this view is the database's default
//   acl <name> | <level 0-6>           an access-list entry
#pragma once

#include "corelib.h"

#include <string>

namespace qsfgen {

// Adds what the description names to an open database; false with the
// failing line in *error.
bool Apply(DatabaseHandle db, const std::string& description, std::string* error);
// Creates the database `path` (a core path) and applies the description.
bool Make(const char* path, const std::string& description, std::string* error);

}  // namespace qsfgen
