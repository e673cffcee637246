// SAVE: the per-case statistics of the final model, written group by group into the save
// scratch file (one record per stored case: its sequence number, then svnvar values), become
// new variables of the active file once every split group is done.
#pragma once

#include <cstdint>

namespace host {
class WorkArea;
}

namespace cox {

// Sorts the save file by case number, names and defines the new variables, copies each
// record's values into the case with that number and lists the new variables. Errors are
// reported here (context 2, severity 3); nothing is defined when naming fails.
void CxAddSavedVariables(host::WorkArea& wa, int32_t* termTable);

// The steps, each usable on its own. `names` is the name table: 8 characters per new variable.

// Sorts the save file by its first cell (the case number); status 0, or the message number.
void CxSortSaveFile(host::WorkArea& wa, int32_t expected, int32_t& status);
// Forms the names of the new variables; status 0, 18905, 18906, 18907 or 18908.
void cxnvnm(host::WorkArea& wa, char* names, int32_t& status);
// Defines the new variables (labels, formats) in the active dictionary.
void cxnvdi(host::WorkArea& wa, const char* names, int32_t* termTable, int32_t& status);
// The writing pass: values of each record into the new variables (from `first`) of its case.
void cxnvaf(host::WorkArea& wa, int32_t first, double* record);
// Lists the variables from `first` to the end of the dictionary.
void CxListNewVariables(host::WorkArea& wa, int32_t first);

}  // namespace cox
