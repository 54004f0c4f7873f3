// Processor features, asked once at start-up.
#pragma once

// Feature leaf 1, ECX bit 23.
bool detectHardwarePopCount();

// The answer of the start-up test; selects the evaluation build for the whole run.
extern bool hardwarePopCount;

int logicalProcessorCount();
