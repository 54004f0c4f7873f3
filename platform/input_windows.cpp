// Standard input through ReadFile, tested without reading: PeekNamedPipe for a
// pipe (what interfaces use), the console's own input queue for a console. A
// pipe that cannot be peeked (a pipe of the host system that wine hands over
// when a Linux program starts the engine) is read by a thread of its own into
// a buffer that the poll looks at instead.
#include <windows.h>

#include <cstring>

#include "platform/input.h"
#include "platform/input_source.h"

namespace {

enum class InputKind { Pipe, UnpeekablePipe, Console, Other };

// The reader thread's bytes, handed over under the lock.
struct ThreadedInput {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
    HANDLE source = nullptr;
    char bytes[65536];
    size_t count = 0;
    bool ended = false;
};
ThreadedInput threaded;

DWORD WINAPI readInputThread(void*) {
    char chunk[4096];
    for (;;) {
        DWORD got = 0;
        const BOOL ok = ReadFile(threaded.source, chunk, sizeof chunk, &got, nullptr);
        AcquireSRWLockExclusive(&threaded.lock);
        if (!ok || got == 0) {
            threaded.ended = true;
            WakeAllConditionVariable(&threaded.changed);
            ReleaseSRWLockExclusive(&threaded.lock);
            return 0;
        }
        while (threaded.count + got > sizeof threaded.bytes)
            SleepConditionVariableSRW(&threaded.changed, &threaded.lock, INFINITE, 0);
        std::memcpy(threaded.bytes + threaded.count, chunk, got);
        threaded.count += got;
        WakeAllConditionVariable(&threaded.changed);
        ReleaseSRWLockExclusive(&threaded.lock);
    }
}

// Started once, for the first unpeekable pipe; false when no thread can be had.
bool startReaderThread(HANDLE input) {
    static bool started = false;
    if (started) return threaded.source == input;
    threaded.source = input;
    HANDLE thread = CreateThread(nullptr, 64 * 1024, readInputThread, nullptr, 0, nullptr);
    if (thread == nullptr) return false;
    CloseHandle(thread);
    started = true;
    return true;
}

size_t takeThreadedBytes(char* buffer, size_t capacity) {
    AcquireSRWLockExclusive(&threaded.lock);
    while (threaded.count == 0 && !threaded.ended)
        SleepConditionVariableSRW(&threaded.changed, &threaded.lock, INFINITE, 0);
    const size_t taken = threaded.count < capacity ? threaded.count : capacity;
    std::memcpy(buffer, threaded.bytes, taken);
    std::memmove(threaded.bytes, threaded.bytes + taken, threaded.count - taken);
    threaded.count -= taken;
    WakeAllConditionVariable(&threaded.changed);
    ReleaseSRWLockExclusive(&threaded.lock);
    return taken;
}

bool threadedBytesWaiting() {
    AcquireSRWLockShared(&threaded.lock);
    const bool waiting = threaded.count > 0 || threaded.ended;
    ReleaseSRWLockShared(&threaded.lock);
    return waiting;
}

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
        DWORD available = 0;
        const bool peekable = PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) ||
                              GetLastError() == ERROR_BROKEN_PIPE;
        cachedKind = peekable || !startReaderThread(input) ? InputKind::Pipe : InputKind::UnpeekablePipe;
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
    if (kind == InputKind::UnpeekablePipe) return takeThreadedBytes(buffer, capacity);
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
        case InputKind::UnpeekablePipe: return threadedBytesWaiting();
        case InputKind::Console: return consoleLineWaiting(input);
        case InputKind::Other: break;
    }
    return true;
}

bool stdinIsConsole() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}
