// Reading setting values written as text (shared by SETTING and the program's options).
#pragma once

#include <cstdint>
#include <string>

namespace velk {

// A workspace size: a whole number of bytes or with K, M or G (1024-based, "KB" ... too),
// within 1 MiB .. 8 GiB. False when it is not such a size.
bool parseSize(const std::string& text, int64_t& bytes);

}  // namespace velk
