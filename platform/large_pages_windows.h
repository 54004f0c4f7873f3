// Large pages on Windows, for the shared and the private memory of the
// platform layer (used inside platform/ only).
#pragma once

#include <cstddef>

// The large-page size when this process may use large pages (the user holds
// the lock-memory right and its privilege could be enabled, asked once); 0 otherwise.
size_t usableLargePageSize();
