// The processors this process may use, pinning, priority, sleeping, and
// waiting on a shared word.
#pragma once

#include <cstdint>

constexpr int MaxProcessors = 1024;

// The processors this process may run on, in increasing order; their count.
int allowedProcessors(int* list, int capacity);
// True when the allowed set is narrower than the processors the system has
// online (a match manager or taskset chose the set for this engine).
bool processorSetNarrowed();
// Runs this process on that processor only; on every processor of the list.
void pinToProcessor(int processor);
void allowProcessors(const int* list, int count);

// The lowest scheduling class the system offers (idle, else the weakest nice level).
void setIdlePriority();

void sleepMilliseconds(int milliseconds);
// Gives the processor to another runnable process, if any.
void yieldProcessor();

// Sleeps while *word == expected, at most timeoutMs; another process wakes
// the sleepers with wakeWaiters. The word may live in shared memory.
void waitWhileEqual(uint32_t* word, uint32_t expected, int timeoutMs);
void wakeWaiters(uint32_t* word);
