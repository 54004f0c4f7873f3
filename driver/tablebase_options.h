// The Syzygy options: the tables' folders and what the search may probe.
#pragma once

// "setoption" for a name that begins with "Syzygy": name points at the option
// name, value at the text after "value". A new path waits for the end of a
// running search; the other three take effect at once.
void tablebaseOptionCommand(const char* name, const char* value, bool underSearch);

// Loads the tables of path (an empty path or "<empty>" unloads them), says
// what was found in an "info string" and hands the path to the children.
void setTablebasePath(const char* path);
