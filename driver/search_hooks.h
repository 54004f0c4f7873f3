// The driver's side of the search: the input handling and the reports it installs.
#pragma once

// Installs the hooks through which a running search reads input and reports.
void installSearchHooks();
