// Mail databases made from a description, one directive a line ('#' starts a
// comment line; leading blanks are ignored):
//
//   database <path>                  a new, empty database (an old file is replaced);
//                                    the lines below go into it
//   view <title> [form <F>] [sort <Item>] [mail]
//                                    a view note: documents of form F (all without),
//                                    ordered by the item; "mail" gives it the five
//                                    columns of a mail view (status icon, sender,
//                                    date, attachment icon, subject)
//   folder <title>                   a folder note (a mail view holding the
//                                    documents put into it); "A\B" is B under A
//   document                         a document; its lines follow until "end"
//     <Item>: <text>                 a text item (may be empty)
//     <Item>[]: <a>; <b>; ...        a text list
//     <Item>@: <YYYY-MM-DD hh:mm>    a time (the text forms ConvertTextToTIMEDATE reads)
//     <Item>#: <number>              a number
//     <Item>~: <text>                rich text; "\n" begins a new paragraph
//     $FILE: [<dir>\]<name> = <text> an attached file with that content
//     read                           marks the document read for the current user
//     in <folder title>              puts the document into that folder
//   end
//
// A document's note id is its position among the database's notes, counted
// from 1 in the order written (views count too).
#pragma once

#include <string>

// Builds every database the description names. False with a message naming
// the line on the first error.
bool MakeMailDatabases(const std::string &description, std::string *error);
