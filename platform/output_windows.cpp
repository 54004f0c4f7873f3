// Standard output through WriteFile: no C runtime buffer and no text-mode
// translation, so a line ends with "\n" alone, as the interfaces expect.
#include <windows.h>

#include <cstdlib>

#include "platform/output_sink.h"

void writeOutputBytes(const char* text, size_t length) {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    while (length > 0) {
        // Pieces a console accepts in one call, too.
        DWORD chunk = static_cast<DWORD>(length < 16384 ? length : 16384);
        DWORD written = 0;
        // ERROR_NO_DATA or ERROR_BROKEN_PIPE: the reader has closed the pipe;
        // nobody hears us any more, so end as after "quit".
        if (!WriteFile(output, text, chunk, &written, nullptr)) std::exit(0);
        text += written;
        length -= written;
    }
}
