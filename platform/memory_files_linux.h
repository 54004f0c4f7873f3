// Linux only: the descriptors of the engine's memory files, which a child
// inherits. The master hands them over at 3, 4, ... in ascending order, where
// the child looks for them first.
#pragma once

// The first descriptor a child finds the memory files at.
constexpr int FirstMemoryFileDescriptor = 3;

// Writes the distinct descriptors of this process's memory files in ascending
// order (at most capacity of them); returns how many there are.
int memoryFileDescriptors(int* descriptors, int capacity);
