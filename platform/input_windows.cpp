// Standard input through ReadFile, tested without reading: PeekNamedPipe for a
// pipe (what interfaces use), the console's own input queue for a console.
#include <windows.h>

#include "platform/input.h"
#include "platform/input_source.h"

namespace {

enum class InputKind { Pipe, Console, Other };

// The handle is looked up on every call, so a changed standard input is seen;
// its kind is asked again only when the handle changes.
HANDLE cachedHandle = INVALID_HANDLE_VALUE;
InputKind cachedKind = InputKind::Other;

InputKind inputKind(HANDLE input) {
    if (input == cachedHandle) return cachedKind;
    DWORD mode = 0;
    if (GetConsoleMode(input, &mode)) {
        cachedKind = InputKind::Console;
        // Mouse and window events would only fill the queue the poll looks at.
        SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT));
    } else if (GetFileType(input) == FILE_TYPE_PIPE) {
        cachedKind = InputKind::Pipe;
    } else {
        cachedKind = InputKind::Other;  // a file or a device: a read never waits long
    }
    cachedHandle = input;
    return cachedKind;
}

// A console read in line mode returns only after Enter: a line waits when an
// Enter key press is among the queued events.
bool consoleLineWaiting(HANDLE input) {
    DWORD count = 0;
    if (!GetNumberOfConsoleInputEvents(input, &count)) return true;  // let the read find out
    if (count == 0) return false;
    static INPUT_RECORD events[1024];
    if (count > sizeof events / sizeof events[0]) return true;  // that much typing holds a line
    DWORD seen = 0;
    if (!PeekConsoleInputA(input, events, count, &seen)) return true;
    for (DWORD i = 0; i < seen; ++i) {
        const INPUT_RECORD& event = events[i];
        if (event.EventType == KEY_EVENT && event.Event.KeyEvent.bKeyDown &&
            (event.Event.KeyEvent.wVirtualKeyCode == VK_RETURN || event.Event.KeyEvent.uChar.AsciiChar == '\r'))
            return true;
    }
    return false;
}

}  // namespace

size_t readInputBytes(char* buffer, size_t capacity) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    InputKind kind = inputKind(input);
    // A console delivers one typed line per read; a small read is enough.
    DWORD asked = static_cast<DWORD>(capacity < (1u << 30) ? capacity : (1u << 30));
    if (kind == InputKind::Console && asked > 4096) asked = 4096;
    DWORD got = 0;
    // Fails with ERROR_BROKEN_PIPE once the writer has closed its end. Nothing
    // read counts as the end too, as with the C runtime: a pipe of the system
    // layer under wine reports its end so.
    if (input == nullptr || input == INVALID_HANDLE_VALUE || !ReadFile(input, buffer, asked, &got, nullptr))
        return 0;
    // Ctrl+Z at the start of a console line is the end of input there.
    if (got > 0 && kind == InputKind::Console && buffer[0] == '\x1a') return 0;
    return got;
}

bool inputBytesWaiting() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    switch (inputKind(input)) {
        case InputKind::Pipe: {
            DWORD available = 0;
            // A broken pipe (the writer is gone) is the end of input: waiting, too.
            if (!PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) return true;
            return available > 0;
        }
        case InputKind::Console: return consoleLineWaiting(input);
        case InputKind::Other: break;
    }
    return true;
}

bool stdinIsConsole() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}
