// Processor features, asked with the identification instruction.
#include "platform/cpu.h"

#include <cpuid.h>

bool hardwarePopCount = false;

bool detectHardwarePopCount() {
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    return (ecx & (1u << 23)) != 0;
}
