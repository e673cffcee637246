// Variable names made from the column names of a data file.
#pragma once

#include <string>
#include <vector>

namespace velk {

// One valid, unique name of at most 8 characters (upper case) per column name: characters
// outside the name alphabet become "_", a name that cannot begin so gets a "V" in front,
// and a clash or a reserved word is resolved by a number at the end ("MEAL_CA1").
std::vector<std::string> makeVariableNames(const std::vector<std::string>& columnNames);

}  // namespace velk
