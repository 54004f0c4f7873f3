// The line reader over standard input: long lines, CR LF, the last line
// without a line feed, and the poll seeing bytes held in the reader's own buffer.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <string>
#include <thread>

#include "platform/input.h"

namespace {

// Puts a pipe on standard input for the test and restores the old one after it.
class PipedInput {
public:
#ifdef _WIN32
    PipedInput() {
        saved_ = GetStdHandle(STD_INPUT_HANDLE);
        if (!CreatePipe(&reader_, &writer_, nullptr, 0)) std::abort();
        SetStdHandle(STD_INPUT_HANDLE, reader_);
    }
    ~PipedInput() {
        closeWriter();
        SetStdHandle(STD_INPUT_HANDLE, saved_);
        CloseHandle(reader_);
    }
    void write(const std::string& text) {
        size_t done = 0;
        while (done < text.size()) {
            DWORD n = 0;
            if (!WriteFile(writer_, text.data() + done, static_cast<DWORD>(text.size() - done), &n, nullptr)) std::abort();
            done += n;
        }
    }
    void closeWriter() {
        if (writer_ != nullptr) CloseHandle(writer_);
        writer_ = nullptr;
    }

private:
    HANDLE saved_ = nullptr;
    HANDLE reader_ = nullptr;
    HANDLE writer_ = nullptr;
#else
    PipedInput() {
        saved_ = dup(STDIN_FILENO);
        int ends[2];
        if (pipe(ends) != 0) std::abort();
        dup2(ends[0], STDIN_FILENO);
        close(ends[0]);
        writer_ = ends[1];
    }
    ~PipedInput() {
        closeWriter();
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }
    void write(const std::string& text) {
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = ::write(writer_, text.data() + done, text.size() - done);
            if (n <= 0) std::abort();
            done += static_cast<size_t>(n);
        }
    }
    void closeWriter() {
        if (writer_ >= 0) close(writer_);
        writer_ = -1;
    }

private:
    int saved_ = -1;
    int writer_ = -1;
#endif
};

}  // namespace

// One test, since the reader's buffer is the process's and outlives a test.
TEST(Input, LinesPollAndEndOfInput) {
    PipedInput input;
    char line[16];
    EXPECT_FALSE(stdinIsConsole());

    EXPECT_FALSE(inputWaiting());
    input.write("isready\nuci\r\n");
    EXPECT_TRUE(inputWaiting());
    ASSERT_TRUE(readLine(line, sizeof line));
    EXPECT_STREQ(line, "isready");
    // "uci" now sits in the reader's buffer, not in the pipe: the poll still sees it.
    EXPECT_TRUE(inputWaiting());
    ASSERT_TRUE(readLine(line, sizeof line));
    EXPECT_STREQ(line, "uci");
    EXPECT_FALSE(inputWaiting());

    // A line far longer than the caller's buffer and than the reader's own: the
    // start is kept, the rest consumed, and the next line comes out whole.
    std::string longLine = "position " + std::string(200000, 'x');
    std::thread writer([&] { input.write(longLine + "\nquit\n"); });  // more than a pipe holds
    ASSERT_TRUE(readLine(line, sizeof line));
    EXPECT_EQ(std::string(line), longLine.substr(0, sizeof line - 1));
    ASSERT_TRUE(readLine(line, sizeof line));
    EXPECT_STREQ(line, "quit");
    writer.join();

    // Half a line in the reader's buffer is no waiting line: reading would block.
    input.write("ucinewgame\nsto");
    ASSERT_TRUE(readLine(line, sizeof line));
    EXPECT_STREQ(line, "ucinewgame");
    EXPECT_FALSE(inputWaiting());
    input.write("p\n");
    EXPECT_TRUE(inputWaiting());
    ASSERT_TRUE(readLine(line, sizeof line));
    EXPECT_STREQ(line, "stop");
    // Nor is half a line still in the pipe: the poll takes it in rather than
    // leave the reader to block on it.
    input.write("isre");
    EXPECT_FALSE(inputWaiting());
    input.write("ady\n");
    EXPECT_TRUE(inputWaiting());
    ASSERT_TRUE(readLine(line, sizeof line));
    EXPECT_STREQ(line, "isready");

    // Empty lines are lines. The end of input ends a last line without a line
    // feed, also when a poll has already taken its bytes in.
    input.write("\nsto");
    ASSERT_TRUE(readLine(line, sizeof line));
    EXPECT_STREQ(line, "");
    EXPECT_FALSE(inputWaiting());
    input.write("p\r");
    input.closeWriter();
    EXPECT_TRUE(inputWaiting());  // the end of input must be noticed by a poll too
    ASSERT_TRUE(readLine(line, sizeof line));
    EXPECT_STREQ(line, "stop");
    EXPECT_TRUE(inputWaiting());
    EXPECT_FALSE(readLine(line, sizeof line));
    EXPECT_FALSE(readLine(line, sizeof line));
}
