// The singular test: a hash move is singular when, searched without it at a
// reduced depth, the node stays below a bound under the move's value. The depth
// and the two bounds are common to every search; the null-window searches also
// share the rule for the extension it gives.
#pragma once

#include <algorithm>
#include <cstdint>

#include "search/node_rules.h"

constexpr int singularTestDepth(int depth) { return depth - std::min(depth / 2, 12); }
// How far below the move's value the first and the second (wider) bound stand.
constexpr int singularFirstMargin(int depth) { return std::min(depth / 2, 16); }
constexpr int singularSecondMargin(int depth) { return std::min(depth, 32); }

// The null-window searches test from this depth; below it the passed-pawn and
// recapture extensions apply instead.
constexpr int SingularMinDepth = 16;

// The hash move's extension in a null-window search after the singular test,
// starting from extension. The parent's extension caps it; lowValue and
// lowDepth are the bound the hash move is known to hold. excludedValue(bound,
// testDepth) is the node's exclusion search; tested tells whether it ran.
template <typename ExcludedValue>
int singularExtension(int extension, uint32_t flags, int beta, int depth, int lowValue, int lowDepth,
                      ExcludedValue excludedValue, bool& tested) {
    const int parent = parentExtension(flags);
    const int limit = parent == 0 ? 3 : parent == 1 ? 2 : 1;
    const int first = parent == 0 ? 2 : 1;
    const int testDepth = singularTestDepth(depth);
    if (extension >= limit || lowValue < beta || lowDepth < testDepth) return extension;
    tested = true;
    if (extension < first) {
        const int bound = keepAboveMated(beta - singularFirstMargin(depth));
        if (excludedValue(bound, testDepth) >= bound) return extension;
        extension = first;
    }
    const int bound = keepAboveMated(beta - singularSecondMargin(depth));
    if (excludedValue(bound, testDepth) < bound) extension = limit;
    return extension;
}
