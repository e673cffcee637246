// The chart objects: the context of a command, the XY definition services, and emission.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>

#include "host/blocks.h"
#include "host/charts.h"
#include "host/errors.h"
#include "host/listing.h"
#include "host/replacement.h"
#include "host/session.h"

namespace host {
namespace {

constexpr int32_t kChartFileFailed = 771;

// Charts stay in the record after their command ends. The map holds positions, not pointers,
// because the vector may move its elements as it grows. Positions stay right because charts are
// only appended, or all cleared together with the map.
struct ChartState {
  std::vector<Chart> record;
  std::map<int32_t, size_t> byHandle;  // handle -> position in the record
  int32_t nextHandle = 0;
  int32_t chartsThisCommand = 0;
  bool contextOpen = false;
};

// Built on first use, so it does not depend on the order in which static objects are initialised.
ChartState& state() {
  static ChartState s;
  return s;
}

// Charts not ended are dropped: their definition was cut short.
int64_t discardUnfinished() {
  // Charts are flagged, not erased, which would shift the positions kept in byHandle. Those
  // already discarded are not counted again, so after XYENDF has dropped them the command-end hook
  // reports 0.
  int64_t n = 0;
  for (Chart& c : state().record)
    if (!c.ended && !c.discarded) {
      c.discarded = true;
      ++n;
    }
  return n;
}

// Chart numbers restart with each command, while handles keep counting up across commands.
const bool registered = [] {
  registerCommandStartHook([] { state().chartsThisCommand = 0; });
  registerCommandEndHook("unfinished charts", [] {
    state().contextOpen = false;
    return discardUnfinished();
  });
  return true;
}();

// The pointer is good only until the next XYIDN2 or clearChartRecord, as either can move or
// destroy the charts. Callers fetch it afresh from the handle each time.
Chart* find(int32_t handle, const char* service) {
  auto it = state().byHandle.find(handle);
  if (it != state().byHandle.end()) return &state().record[it->second];
  internalNote(952, std::string(service) + ": no chart with handle " + std::to_string(handle));
  return nullptr;
}

// A chart that may still be defined: known, not ended, not discarded.
Chart* open(int32_t handle, const char* service) {
  Chart* c = find(handle, service);
  if (c && (c->ended || c->discarded)) {
    internalNote(952, std::string(service) + ": chart " + std::to_string(handle) +
                          " is no longer being defined");
    return nullptr;
  }
  return c;
}

// Length is clamped to the text, so a negative one gives an empty string. Only trailing blanks go:
// "  Age  " with length 6 becomes "  Age", its leading blanks kept.
std::string textOf(std::string_view text, int32_t length) {
  std::string_view t = text.substr(0, size_t(std::clamp<int32_t>(length, 0, int32_t(text.size()))));
  size_t end = t.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view{} : t.substr(0, end + 1));
}

// Writes through a temporary file, so that a failed write leaves no half file behind.
bool writeFile(const std::filesystem::path& path, const std::string& content) {
  // The error code is not examined here: if the directory could not be made, opening the file
  // fails and the function returns false. For open and commit an empty result means success, and
  // each step runs only if the one before succeeded.
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  ReplacementFile out;
  return out.open(path.string()).empty() && out.write(content) && out.commit().empty();
}

// The procedures' names in chart file names, by their XYIDN2 numbers.
std::string procedureName(const Chart& c) {
  switch (c.procedure) {
    case 30: return "km";
    case 31: return "coxreg";
    case 16: return "loglinear";
    case 14: return "hiloglinear";
    default: break;
  }
  // Other procedures use the command's name in lower case, with everything but letters and digits
  // turned into a hyphen: "T-TEST" becomes "t-test".
  std::string name;
  for (char ch : currentCommand().name)
    name += std::isalnum(static_cast<unsigned char>(ch))
                ? static_cast<char>(std::tolower(static_cast<unsigned char>(ch)))
                : '-';
  return name.empty() ? "chart" : name;
}

}  // namespace

// Section "4", procedure 30 and number 2 give "4-km-2.svg". As the number restarts with each
// command, the section has to tell apart two commands of the same procedure.
std::string chartFileName(const Chart& c) {
  return c.section + "-" + procedureName(c) + "-" + std::to_string(c.number) + ".svg";
}

// A code can hold several values, since XYSINS appends; one match among them is enough.
bool Chart::hasSetting(int32_t code, int32_t value) const {
  auto it = settings.find(code);
  return it != settings.end() && std::count(it->second.begin(), it->second.end(), value) > 0;
}

// A text never set and one set to blanks both come back empty, which XYPROM relies on when it
// decides whether the chart has a title.
std::string Chart::text(int32_t code) const {
  auto it = texts.find(code);
  return it == texts.end() ? std::string() : it->second;
}

void XYBEG(WorkArea& /*wa*/, int32_t /*kind*/, int32_t& result) {
  state().contextOpen = true;
  result = 0;
}

// Ended charts are untouched and can still be emitted with XYPROM afterwards.
void XYENDF(WorkArea& /*wa*/) {
  discardUnfinished();
  state().contextOpen = false;
  CMNXY.chart = 0;
}

void XYICIB(WorkArea& /*wa*/) {}

void XYIDN2(int32_t& chart, int32_t procedure, int32_t /*one*/, int32_t kind) {
  ChartState& s = state();
  Chart c;
  c.handle = ++s.nextHandle;
  c.procedure = procedure;
  c.kind = kind;
  c.command = currentCommand().number;
  c.section = listing().sectionId();
  // Section and plot mark are taken now, when the definition starts. XYPROM later passes this mark
  // on, so character plots printed in between can be matched to the chart.
  c.plotMark = listing().plotMark();
  c.number = ++s.chartsThisCommand;
  // The size before the push is the position the new chart will have, so this line must come
  // before the push_back.
  s.byHandle[c.handle] = s.record.size();
  s.record.push_back(std::move(c));
  chart = s.nextHandle;
  CMNXY.chart = chart;
}

void XYIDN2(int32_t& chart, int32_t procedure, int32_t one, int32_t kind, WorkArea& /*wa*/) {
  XYIDN2(chart, procedure, one, kind);
}

// Stores nothing; the call only leaves a note if the chart cannot be defined any more.
void XYSPHD(int32_t chart) { open(chart, "XYSPHD"); }

void XYTITL(int32_t chart, std::string_view text, int32_t length, int32_t code) {
  if (Chart* c = open(chart, "XYTITL")) c->texts[code] = textOf(text, length);
}

void XYFLOM(int32_t chart, std::string_view text, int32_t length, WorkArea& /*wa*/) {
  if (Chart* c = open(chart, "XYFLOM")) c->name = textOf(text, length);
}

void XY222S(int32_t chart, int32_t /*one*/, int32_t axis, std::string_view text,
            int32_t length, int32_t /*code*/) {
  if (Chart* c = open(chart, "XY222S")) c->axisLabels[axis] = textOf(text, length);
}

void XYSINS(int32_t chart, int32_t value, int32_t code) {
  if (Chart* c = open(chart, "XYSINS")) c->settings[code].push_back(value);
}

// Replaces the whole array under the code, unlike XYSINS, which adds to it. The caller must supply
// n readable values; a negative n stores an empty array.
void XYSINA(int32_t chart, int32_t n, const int32_t* values, int32_t code) {
  Chart* c = open(chart, "XYSINA");
  if (!c) return;
  c->arrays[code].assign(values, values + std::max(n, 0));
}

void XYSINA(int32_t chart, int32_t n, std::initializer_list<int32_t> values, int32_t code) {
  XYSINA(chart, std::min<int32_t>(n, int32_t(values.size())), values.begin(), code);
}

// Shares its field with XYNCAS, so whichever is called last sets the value.
void XYMCAS(int32_t chart, int32_t n, WorkArea& /*wa*/) {
  if (Chart* c = open(chart, "XYMCAS")) c->maxCases = n;
}

void XYNCAS(int32_t chart, int32_t n, WorkArea& /*wa*/) {
  if (Chart* c = open(chart, "XYNCAS")) c->maxCases = n;
}

void XYNSER(int32_t chart, int32_t n, WorkArea& /*wa*/) {
  if (Chart* c = open(chart, "XYNSER")) c->seriesCount = n;
}

void XYSRTY(int32_t chart, int32_t series, int32_t type, int32_t a, int32_t b) {
  Chart* c = open(chart, "XYSRTY");
  if (!c) return;
  ChartSeries& s = c->series[series];
  s.type = type;
  s.a = a;
  s.b = b;
}

void XYLGND(int32_t chart, int32_t series, std::string_view text, int32_t length) {
  if (Chart* c = open(chart, "XYLGND")) c->series[series].legend = textOf(text, length);
}

void XYCONS(int32_t chart, int32_t /*zero*/, int32_t sub, int32_t type, double value,
            int32_t code) {
  if (Chart* c = open(chart, "XYCONS")) c->constants.push_back({code, sub, type, value});
}

void XYVECT(int32_t chart, int32_t point, int32_t series, int32_t k, const double* values,
            int32_t /*code*/) {
  Chart* c = open(chart, "XYVECT");
  if (!c) return;
  c->points.push_back({point, series, std::vector<double>(values, values + std::max(k, 0)), false});
}

void XYVECT(int32_t chart, int32_t point, int32_t series, int32_t k,
            std::initializer_list<double> values, int32_t code) {
  XYVECT(chart, point, series, std::min<int32_t>(k, int32_t(values.size())), values.begin(),
         code);
}

// Point numbers can repeat across series. If point 3 was sent for series 1 and then for series 2,
// only the one of series 2 loses its marker, so call this right after the point's XYVECT.
void XY28(int32_t chart, int32_t point, double /*value*/, int32_t /*code*/) {
  Chart* c = open(chart, "XY28");
  if (!c) return;
  // The point just sent is the one meant; search backwards for its number.
  for (auto it = c->points.rbegin(); it != c->points.rend(); ++it)
    if (it->number == point) {
      it->noMarker = true;
      return;
    }
  internalNote(952, "XY28: chart " + std::to_string(chart) + " has no point " +
                        std::to_string(point));
}

void XY2STR(int32_t chart, int32_t kind, std::string_view text, int32_t length,
            int32_t /*code*/) {
  Chart* c = open(chart, "XY2STR");
  if (!c) return;
  c->weightKind = kind;
  c->weightText = kind == 3 ? std::string() : textOf(text, length);
}

void XYSCIB(int32_t chart, int32_t code, int32_t count, WorkArea& /*wa*/) {
  if (Chart* c = open(chart, "XYSCIB")) c->counts[code] = count;
}

// Uses find rather than open, so a chart can still be killed after it has ended. A false flag does
// not revive a killed chart.
void XYKILC(int32_t chart, int32_t /*code*/, bool flag, WorkArea& /*wa*/) {
  if (Chart* c = find(chart, "XYKILC"); c && flag) c->killed = true;
}

void XYENDC(int32_t chart, WorkArea& /*wa*/) {
  if (Chart* c = open(chart, "XYENDC")) c->ended = true;
}

// Returns 0 only for a chart that was ended, has at least one point and was neither killed nor
// discarded; otherwise -1.
int32_t XYOKHI(int32_t chart, WorkArea& /*wa*/) {
  Chart* c = find(chart, "XYOKHI");
  if (!c || c->killed || c->discarded || !c->ended || c->points.empty()) return -1;
  return 0;
}

void XYPROM(int32_t chart, int32_t /*a*/, int32_t /*b*/, WorkArea& wa) {
  Chart* c = find(chart, "XYPROM");
  if (!c) return;
  if (XYOKHI(chart, wa) < 0) {
    internalNote(952, "XYPROM: chart " + std::to_string(chart) + " is not complete");
    return;
  }
  if (c->emitted) return;
  // Set before any output, so a second call does nothing, even when writing the file failed or
  // there was nowhere to send the chart.
  c->emitted = true;
  const std::string& dir = settings().chartDir;
  if (dir.empty() && !listing().htmlOpen()) return;
  std::string svg = renderChartSvg(*c);
  std::string note;
  if (!dir.empty()) {
    std::string fileName = chartFileName(*c);
    std::filesystem::path path = std::filesystem::path(dir) / fileName;
    // The XML declaration goes into the stand-alone file only; the listing gets the bare SVG. If
    // the write fails, the note stays empty and the chart still reaches the listing.
    if (writeFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + svg + "\n")) {
      c->file = path.string();
      note = "[chart " + std::to_string(c->number) + ": " + (c->name.empty() ? "chart" : c->name) +
             " -> " + fileName + "]";
    } else {
      ERROR(kChartFileFailed, 1, 2);
    }
  }
  // The chart's own title lines head it in the report; a caption only stands in for them.
  bool titled = !c->text(kChartTitle1).empty() || !c->text(kChartTitle2).empty();
  // A character plot drawn while the chart was defined is the same figure (see chart()).
  listing().chart(note, svg, titled ? std::string() : c->name, c->plotMark);
}

const std::vector<Chart>& chartRecord() { return state().record; }

// The handle counter is not reset, so a handle from before the clearing is reported as unknown
// instead of reaching a newer chart.
void clearChartRecord() {
  ChartState& s = state();
  s.record.clear();
  s.byHandle.clear();
}

}  // namespace host
