// The tools' command-line flags. Each tool names its flags with a line of help
// each; "--help", an unknown flag, or a missing or unreadable value prints that
// list and ends the tool with status 2 before it measures anything (a run
// started by a typing slip can take minutes).
#pragma once

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

class ToolFlags {
public:
    // tool: the program's name; summary: what it does, in a line.
    ToolFlags(const char* tool, const char* summary) : tool_(tool), summary_(summary) {}

    // "--name VALUE", read by parse, which returns false for a value it refuses.
    ToolFlags& value(const char* name, const char* valueName, const char* help,
                     std::function<bool(const char*)> parse) {
        flags_.push_back({name, valueName, help, std::move(parse), nullptr});
        return *this;
    }
    // "--name" alone.
    ToolFlags& toggle(const char* name, const char* help, std::function<void()> set) {
        flags_.push_back({name, nullptr, help, nullptr, std::move(set)});
        return *this;
    }
    ToolFlags& toggle(const char* name, const char* help, bool& target, bool setTo = true) {
        return toggle(name, help, [&target, setTo] { target = setTo; });
    }
    ToolFlags& text(const char* name, const char* valueName, const char* help, std::string& target) {
        return value(name, valueName, help, [&target](const char* v) {
            target = v;
            return true;
        });
    }
    // A whole number, kept within [low, high].
    ToolFlags& number(const char* name, const char* valueName, const char* help, int& target, int low = INT_MIN,
                      int high = INT_MAX) {
        return value(name, valueName, help, [&target, low, high](const char* v) {
            long long n = 0;
            if (!wholeNumber(v, n)) return false;
            target = static_cast<int>(std::clamp<long long>(n, low, high));
            return true;
        });
    }
    // Whole numbers separated by commas ("1,2,4"), each at least low.
    ToolFlags& numbers(const char* name, const char* valueName, const char* help, std::vector<int>& target,
                       int low) {
        return value(name, valueName, help, [&target, low](const char* v) {
            std::vector<int> list;
            std::string rest = v;
            for (size_t start = 0;;) {
                const size_t comma = rest.find(',', start);
                long long n = 0;
                if (!wholeNumber(rest.substr(start, comma - start).c_str(), n)) return false;
                list.push_back(static_cast<int>(std::clamp<long long>(n, low, INT_MAX)));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            target = list;
            return true;
        });
    }
    // The word of a tool that takes one argument that is not a flag.
    ToolFlags& operand(const char* valueName, const char* help, std::string& target) {
        operandName_ = valueName;
        operandHelp_ = help;
        operand_ = &target;
        return *this;
    }

    // The path of the engine the tool drives, with the same help in every tool.
    ToolFlags& engine(std::string& target, const char* name = "--engine",
                      const char* help = "the engine program to drive (this build's tolm)") {
        return text(name, "PATH", help, target);
    }

    void read(int argc, char** argv) const {
        for (int i = 1; i < argc; ++i) {
            const char* word = argv[i];
            if (!std::strcmp(word, "--help")) usage(stdout);
            const Flag* flag = find(word);
            if (flag == nullptr) {
                if (operand_ != nullptr && std::strncmp(word, "--", 2) != 0) {
                    *operand_ = word;
                    continue;
                }
                refuse("unknown flag %s", word);
            }
            if (flag->set) {
                flag->set();
                continue;
            }
            if (i + 1 >= argc) refuse("%s needs a value (%s)", word, flag->valueName);
            if (!flag->parse(argv[++i])) refuse("%s cannot take the value %s", word, argv[i]);
        }
    }

    // Whole digits with an optional sign, nothing else.
    static bool wholeNumber(const char* text, long long& n) {
        char* end = nullptr;
        errno = 0;
        n = std::strtoll(text, &end, 10);
        return end != text && *end == '\0' && errno == 0;
    }

private:
    struct Flag {
        const char* name;
        const char* valueName;  // nullptr: a toggle
        const char* help;
        std::function<bool(const char*)> parse;
        std::function<void()> set;
    };

    const Flag* find(const char* word) const {
        for (const Flag& f : flags_)
            if (!std::strcmp(f.name, word)) return &f;
        return nullptr;
    }

    template <typename... Args>
    [[noreturn]] void refuse(const char* format, Args... args) const {
        std::fprintf(stderr, "%s: ", tool_);
        std::fprintf(stderr, format, args...);
        std::fprintf(stderr, "\n");
        usage(stderr);
    }

    [[noreturn]] void usage(FILE* out) const {
        std::fprintf(out, "usage: %s [flags]%s%s\n%s\n", tool_, operandName_ ? " " : "",
                     operandName_ ? operandName_ : "", summary_);
        auto line = [out](const std::string& left, const char* help) {
            std::fprintf(out, "  %-24s %s\n", left.c_str(), help);
        };
        for (const Flag& f : flags_) line(std::string(f.name) + (f.valueName ? std::string(" ") + f.valueName : ""), f.help);
        if (operandName_) line(operandName_, operandHelp_);
        line("--help", "this list");
        std::fflush(out);
        std::exit(2);
    }

    const char* tool_;
    const char* summary_;
    std::vector<Flag> flags_;
    const char* operandName_ = nullptr;
    const char* operandHelp_ = nullptr;
    std::string* operand_ = nullptr;
};
