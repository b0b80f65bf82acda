// Loading a page into a text, the URL forms of the page loader and page titles.
#pragma once

// Set when a load returned the interrupted status; while set no image is loaded.
extern int interrupted;

// New texts (free with free), null when out of memory:
// access, host, path and punctuation of `url` against `base` (no fragment).
char* url_canonicalize(const char* url, const char* base);
// Every part of `url`, fragment included, against the canonical base.
char* url_canonicalize_keep_anchor(const char* url, const char* base);
char* url_extract_anchor(const char* url);
char* url_extract_access(const char* url, const char* base);
// "file://localhost<path>" for an absolute path, else the current directory and the path.
char* url_canonicalize_local(const char* path);

// Loads `url`; *text gets the page (a new text the caller frees) for the
// statuses that carry one, the error page for the failures that do not, null
// when interrupted. Answers the load status.
int LoadURLToBuffer(const char* url, char** text);
// Loads `url`'s body into the file `path`; 1 loaded, 0 not.
int LoadURLToFile(const char* url, const char* path);
// A title for a page that has none; a new text.
char* MakeTitle(const char* url);

// The URL the hook is about to load (owned by the hook).
extern char* startup_document;
// The fragment of the URL being loaded.
extern char* target_anchor;

// Loads startup_document (a local path first becomes a "file:" URL).
int open_initial_document();
// Loads `url` and converts it into its note; the load status (0 when the URL
// is not canonical and nothing was loaded).
int load_document_text(const char* url, const char* base);
// Converts `text` (taken over) into the note of `url`, its relative links
// resolved against `base` (null or empty: the page itself); answers 1.
int convert_document(const char* url, char* text, const char* base);
