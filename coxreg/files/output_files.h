// The output of a fitted split group: the coefficient file (OUTFILE COEFF), the survival-table
// file (OUTFILE TABLE), and the post-estimation step that writes them in their place among the
// patterns, means table, plots and saved values.
//
// Both files are system files whose dictionary is built and written with the first split
// group; each group then adds its records. COXREG closes (commits) the units at the end, and
// only then lists the files it wrote.
#pragma once

#include <cstdint>
#include <string_view>

namespace host {
class WorkArea;
}

namespace cox {

// Everything that depends on group g's final model, in order: the coefficient record (the
// dictionary with group 1), patterns, means table, plots, survival-table records, saved values.
void CxPostEstimation(host::WorkArea& wa, int32_t g, double* beta, double* infotri,
                      int32_t accset, double* xmean);

// The coefficient file's dictionary: the split variables, then one numeric variable per design
// column (names like AGE_1, RACE_2, INT_1, V1_1; labels the columns' labels). Written to
// coefunit and listed.
void CxCoefficientDictionary(host::WorkArea& wa, int32_t* termTable);
// One record of the coefficient file: the current split values, then beta(1..ncovar).
void CxCoefficientRecord(const double* beta);

// The survival-table file's dictionary: split variables, the STRATA variable, the time
// variable, then SUR_0, SUR_M, SUR_1.., SE_0, SE_M, SE_1.., HAZ_0, HAZ_M, HAZ_1.. for npat
// patterns. Written to tabunit and listed.
void CxTableDictionary(host::WorkArea& wa, int32_t npat);
// The group's records: one per stratum and event time of the baseline arrays, with m = -x̄'B
// and xb the patterns' linear predictors.
void CxTableRecords(int32_t npat, const double* xb, double m, const int32_t* batlast,
                    const double* batime, const double* basurv, const double* basse,
                    const double* strval);

// Writes the selected dictionary to the unit (an empty one is not written) and keeps the
// listing of the file's variables for when the file is complete. kind is "Coefficients file"
// or "Table file".
void CxOutfileListing(host::WorkArea& wa, std::string_view kind, int32_t unit);
// Ends the OUTFILE units of the command. With commit, both files replace their targets and
// are listed (name and variables); when either cannot be completed, or without commit, both
// are discarded, any file they replaced is given back, and the listing says for each that it
// was not written.
void CxFinishOutputFiles(bool commit);

}  // namespace cox
