// How the file services find one another's units: a unit number may name a scratch file, a
// direct-access work file or an output unit, and the shared services (FBWRIT, FOPEN2, FINFO2,
// FICLOS) hand each call to the family that owns the unit.
#pragma once

#include <cstdint>
#include <string>

namespace host::units {

// Output units (outputunits.cpp).
// A new output unit for the file at `path` (as written; resolved against the working folder).
int32_t newOutputUnit(const std::string& path);
bool isOutputUnit(int32_t unit);
// Opens an output unit for writing; status 0, 752 or 753.
int32_t openOutput(int32_t unit);
void writeOutputSlots(int32_t unit, const void* values, int32_t count, int32_t size);
void closeOutput(int32_t unit);
std::string outputName(int32_t unit);

// Sequential scratch files (scratchfile.cpp).
bool isScratchUnit(int32_t unit);
void closeScratch(int32_t unit);
std::string scratchName(int32_t unit);

}  // namespace host::units
