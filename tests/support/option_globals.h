// The option globals a test may change: what "setoption" sets (the engine
// options, the Chess960 option), the processor count that Threads is clamped
// to, and the run flags an option change touches. Saved when a test starts and
// put back when it ends, so that no test leaks its settings into the next.
#pragma once

#include <gtest/gtest.h>

#include "board/castling.h"
#include "parallel/process_model.h"
#include "search/search_control.h"

class SavedOptionGlobals {
public:
    SavedOptionGlobals()
        : options_(options), processorCount_(processorCount), chess960_(chess960Option), searching_(searching),
          stopRequested_(stopRequested) {}
    ~SavedOptionGlobals() {
        options = options_;
        processorCount = processorCount_;
        chess960Option = chess960_;
        searching = searching_;
        stopRequested = stopRequested_;
    }
    SavedOptionGlobals(const SavedOptionGlobals&) = delete;
    SavedOptionGlobals& operator=(const SavedOptionGlobals&) = delete;

private:
    EngineOptions options_;
    int processorCount_;
    bool chess960_;
    bool searching_;
    bool stopRequested_;
};

// A test fixture whose tests may change the option globals freely.
class OptionGlobalsTest : public ::testing::Test {
private:
    SavedOptionGlobals saved_;
};
