// Atomic operations on words that several processes share, and the processor's
// pause instruction for spin loops.
#pragma once

#include <atomic>
#include <cstdint>

// Plain loads and stores of words that other processes change concurrently.
template <typename T>
inline T loadRelaxed(T& word) {
    return std::atomic_ref<T>(word).load(std::memory_order_relaxed);
}
template <typename T>
inline T loadAcquire(T& word) {
    return std::atomic_ref<T>(word).load(std::memory_order_acquire);
}
template <typename T>
inline void storeRelaxed(T& word, T value) {
    std::atomic_ref<T>(word).store(value, std::memory_order_relaxed);
}
template <typename T>
inline void storeRelease(T& word, T value) {
    std::atomic_ref<T>(word).store(value, std::memory_order_release);
}

inline void atomicOr(uint32_t& word, uint32_t bits) { std::atomic_ref<uint32_t>(word).fetch_or(bits, std::memory_order_acq_rel); }
inline void atomicAnd(uint32_t& word, uint32_t bits) { std::atomic_ref<uint32_t>(word).fetch_and(bits, std::memory_order_acq_rel); }
inline uint32_t atomicExchange(uint32_t& word, uint32_t value) {
    return std::atomic_ref<uint32_t>(word).exchange(value, std::memory_order_acq_rel);
}
inline bool compareExchangeAcquire(uint32_t& word, uint32_t& expected, uint32_t desired) {
    return std::atomic_ref<uint32_t>(word).compare_exchange_strong(expected, desired, std::memory_order_acquire,
                                                                   std::memory_order_relaxed);
}
inline void atomicAdd(uint64_t& word, uint64_t amount) {
    std::atomic_ref<uint64_t>(word).fetch_add(amount, std::memory_order_relaxed);
}

// Tests and resets one bit: true when it was set. The plain test first keeps
// the cache line shared while nothing is pending.
inline bool takeBit(uint32_t& word, uint32_t bit) {
    if ((loadRelaxed(word) & bit) == 0) return false;
    return (std::atomic_ref<uint32_t>(word).fetch_and(~bit, std::memory_order_acq_rel) & bit) != 0;
}

inline void cpuPause() { __builtin_ia32_pause(); }
