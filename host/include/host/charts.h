// High-resolution charts: the procedures describe a chart element by element (texts,
// settings, axis constants, series, points); XYPROM emits it inline in the HTML report and as
// an SVG file into the chart folder, noted in the text listing. Every chart is also kept in a
// record that tests read.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/workarea.h"

namespace host {

// Element codes the procedures pass.
inline constexpr int32_t kChartTitle1 = 110, kChartTitle2 = 120, kChartXTitle = 90,
                         kChartYTitle = 100, kChartFootnote = 350, kChartLegendTitle = 510,
                         kChartSeriesTitle = 530, kChartAxisLabel = 560, kChartStyle = 550,
                         kChartLegend = 280, kChartComponents = 490, kChartXAxis = 230,
                         kChartYAxis = 240, kChartThirdAxis = 241, kChartPoint = 570,
                         kChartNoMarker = 580, kChartWeightText = 581;
// Series types.
inline constexpr int32_t kSeriesMarkers = 0, kSeriesLine = 3, kSeriesStep = 6;
// Chart kinds of XYIDN2.
inline constexpr int32_t kChartLineOrScatter = 4, kChartThreeVariable = 14;

struct ChartSeries {
  int32_t type = kSeriesMarkers;
  int32_t a = 0, b = 0;  // the type's two further numbers, recorded
  std::string legend;
};

struct ChartPoint {
  int32_t number = 0;  // the point's number as sent
  int32_t series = 0;
  std::vector<double> values;
  bool noMarker = false;  // drawn as part of its line only
};

// An axis constant: type 6 the low end, 7 the high end, 3 a reference line.
struct ChartConstant {
  int32_t code = 0;  // 230 x, 240 y, 241 third axis
  int32_t sub = 0;
  int32_t type = 0;
  double value = 0;
};

struct Chart {
  int32_t handle = 0;
  int32_t procedure = 0;  // 31 Cox, 30 KM, 16 LOGLINEAR, 14 HILOGLINEAR
  int32_t kind = 0;       // 4 line or scatter chart, 14 three-variable scatter
  int32_t command = 0;    // the command's number, and the chart's number within it
  int32_t number = 0;
  std::string section;    // the command's listing section ("line6"), which names its file
  uint64_t plotMark = 0;  // the listing's plot count when the chart was started
  std::string name;                           // XYFLOM: the caption
  std::map<int32_t, std::string> texts;       // XYTITL texts by element code
  std::map<int32_t, std::string> axisLabels;  // XY222S labels by axis 1, 2, 3
  std::map<int32_t, std::vector<int32_t>> settings;  // XYSINS values by code, in order
  std::map<int32_t, std::vector<int32_t>> arrays;    // XYSINA arrays by code
  std::map<int32_t, int32_t> counts;                 // XYSCIB counts by code
  int32_t maxCases = 0;  // XYMCAS / XYNCAS
  int32_t seriesCount = 0;
  std::map<int32_t, ChartSeries> series;
  std::vector<ChartConstant> constants;
  std::vector<ChartPoint> points;
  int32_t weightKind = 0;  // XY2STR: 1, 2 a weight text, 3 none
  std::string weightText;
  bool killed = false;
  bool ended = false;
  bool discarded = false;  // dropped unfinished by XYENDF or the end of its command
  bool emitted = false;
  std::string file;  // the SVG written, "" when none

  bool hasSetting(int32_t code, int32_t value) const;
  std::string text(int32_t code) const;
};

// ---- The chart context of a command ----

// Opens the chart context (kind not read); result := 0.
void XYBEG(WorkArea& wa, int32_t kind, int32_t& result);
// Closes it, discarding a chart not yet ended; harmless without XYBEG.
void XYENDF(WorkArea& wa);

// ---- Defining a chart ----

// Prepares the start of a chart definition (nothing to prepare: recorded for symmetry).
void XYICIB(WorkArea& wa);
// Starts a chart of a procedure and kind; chart := its handle, also in CMNXY.chart.
void XYIDN2(int32_t& chart, int32_t procedure, int32_t one, int32_t kind);
void XYIDN2(int32_t& chart, int32_t procedure, int32_t one, int32_t kind, WorkArea& wa);
// Marks the start of the chart's header (no effect).
void XYSPHD(int32_t chart);
// A text of the chart by element code (trailing blanks dropped).
void XYTITL(int32_t chart, std::string_view text, int32_t length, int32_t code);
// The chart's name: its caption in the listings.
void XYFLOM(int32_t chart, std::string_view text, int32_t length, WorkArea& wa);
// The label of axis 1 (x), 2 (y) or 3 (third variable); code 560.
void XY222S(int32_t chart, int32_t one, int32_t axis, std::string_view text, int32_t length,
            int32_t code);
// An integer setting: 550 chart style, 280 legend (1 shown).
void XYSINS(int32_t chart, int32_t value, int32_t code);
// An array setting: 490 which point component goes to which axis.
void XYSINA(int32_t chart, int32_t n, const int32_t* values, int32_t code);
void XYSINA(int32_t chart, int32_t n, std::initializer_list<int32_t> values, int32_t code);
// The most points (cases) the chart will get.
void XYMCAS(int32_t chart, int32_t n, WorkArea& wa);
void XYNCAS(int32_t chart, int32_t n, WorkArea& wa);
// The number of series.
void XYNSER(int32_t chart, int32_t n, WorkArea& wa);
// A series' type: 0 markers, 3 straight line, 6 step line (horizontal, then vertical).
void XYSRTY(int32_t chart, int32_t series, int32_t type, int32_t a, int32_t b);
// A series' legend entry.
void XYLGND(int32_t chart, int32_t series, std::string_view text, int32_t length);
// An axis constant (code 230 x, 240 y, 241 third; type 6 low, 7 high, 3 reference line).
void XYCONS(int32_t chart, int32_t zero, int32_t sub, int32_t type, double value, int32_t code);
// One point of k values in a series; code 570.
void XYVECT(int32_t chart, int32_t point, int32_t series, int32_t k, const double* values,
            int32_t code);
void XYVECT(int32_t chart, int32_t point, int32_t series, int32_t k,
            std::initializer_list<double> values, int32_t code);
// Point `point` draws no marker; code 580.
void XY28(int32_t chart, int32_t point, double value, int32_t code);
// The weight variable's text (kind 1, 2) or none (kind 3); code 581.
void XY2STR(int32_t chart, int32_t kind, std::string_view text, int32_t length, int32_t code);
// A count: 19 points sent, 20 cases sent.
void XYSCIB(int32_t chart, int32_t code, int32_t count, WorkArea& wa);

// ---- Texts for charts ----

// "Weighted by NAME" into line(column ..) within room, length := its characters; with a case
// selection "Cases where CONDITION" too (after "; "); length 0 when the file is unweighted
// (CMNGLB.wgtvar 0) and every case is used. flag not read.
void XYWGTV(WorkArea& wa, int32_t room, std::span<char> line, int32_t column, int32_t& length,
            bool flag);
// The variable's label, else its name, into line(1..room); length := its characters.
void XYVTTL(int32_t variable, int32_t room, std::span<char> line, int32_t& length,
            WorkArea& wa);
// The value's label, else the value edited by the variable's print format (leading blanks
// dropped), at most max characters into line(1..room); length := its characters.
void XYVLLB(int32_t variable, const Cell8& value, int32_t max, std::span<char> line,
            int32_t& length, int32_t room, WorkArea& wa);
// XYVLLB of a number.
void XYVLLB(int32_t variable, double value, int32_t max, std::span<char> line, int32_t& length,
            int32_t room, WorkArea& wa);

// ---- Ending and emitting ----

// Marks the chart killed when flag is set (no point was sent).
void XYKILC(int32_t chart, int32_t code, bool flag, WorkArea& wa);
// Ends the chart's definition.
void XYENDC(int32_t chart, WorkArea& wa);
// 0 for an ended chart with at least one point, -1 for a killed, empty or unfinished one.
int32_t XYOKHI(int32_t chart, WorkArea& wa);
// Emits the chart once: inline in the HTML report when one is written; with a chart folder also
// as the file chartFileName() there, noted "[chart n: name -> file]" in the text listing. Every
// chart stays in the record. a and b are not read.
void XYPROM(int32_t chart, int32_t a, int32_t b, WorkArea& wa);
// The file name of a chart: its command's section, the procedure and the chart's number within
// the command, "line6-km-1.svg".
std::string chartFileName(const Chart& chart);

// ---- Rendering and the record ----

// The chart as an SVG document element (no XML declaration).
std::string renderChartSvg(const Chart& chart);
// Every chart started since the record was last cleared, in order.
const std::vector<Chart>& chartRecord();
void clearChartRecord();

}  // namespace host
