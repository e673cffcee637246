// The output listing with its page model, and the services that print into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The listing: text lines with a page model (CMNGLB.pagewidth, pagelength, linesleft), written
// to a text stream and, when asked, to an HTML report. Lines are stored without trailing blanks.
// The HTML report has no pages: each command's output is a section with a heading and an
// anchor, listed in a table of contents at the top, and charts are inline SVG.
class Listing {
 public:
  Listing();
  ~Listing();  // closes the HTML copy
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;

  // Where the text listing goes (std::cout by default) and the HTML copy ("" none).
  void setTextStream(std::ostream* out);
  bool openHtml(const std::string& path);
  bool htmlOpen() const { return htmlFile_ != nullptr; }
  // Writes the HTML report (contents, then the sections) and closes it; false when a write to
  // it failed (a full disk).
  bool closeHtml();
  // Starts the section of a command: its id names its anchor and its chart files: "line6",
  // or when an earlier command had that line, "haireye-line6" with the command file's name
  // (and "-2", "-3" ... should that be taken too). The heading is written with its first output, so a
  // command that prints nothing has no section.
  void beginSection(std::string_view command, std::string_view firstLine, std::string_view file,
                    int32_t line);
  const std::string& sectionId() const { return sectionId_; }
  // Applies the page settings to CMNGLB and starts the page count afresh.
  void applyPageSettings();

  // One line (blank lines too); starts a new page first when no line is left.
  void line(std::string_view text);
  void blankLines(int32_t n);
  // A new page: on a page that is not empty a blank line and the header line; nothing on an
  // empty page. Afterwards linesleft == pagelength.
  void newPage();
  // Keeps the next n lines together (n == -1: always a new page).
  void keepTogether(int32_t n);
  // A message line: in the listing marked by severity, in HTML as a marked block.
  void messageLine(std::string_view text, int32_t severity);
  // A chart: the note line in the text listing only (none when empty), and the SVG inline in
  // the HTML report, with the caption below it when one is given. When the last character plot
  // began after plotMark() gave `definedFrom` (the plot was drawn while the chart was being
  // defined: it is the same figure), that plot and the lines after it (its legend) follow the
  // chart in the report, folded away, so that the chart comes right after its table.
  static constexpr uint64_t kNoPlot = UINT64_MAX;
  void chart(std::string_view note, std::string_view svg, std::string_view caption,
             uint64_t definedFrom = kNoPlot);
  // The lines printed from here on are a character plot (see chart()).
  void beginPlot();
  // How many character plots have begun so far.
  uint64_t plotMark() const { return plotsBegun_; }
  void flush();

  int32_t pageNumber() const { return page_; }
  // Whether the last line printed on this page was blank (false on an empty page).
  bool lastLineBlank() const { return lastLineBlank_; }
  // Every line printed since the last clear, with page starts marked as "\f" lines; tests use it.
  const std::vector<std::string>& record() const { return record_; }
  void clearRecord() { record_.clear(); }

 private:
  struct Section {
    std::string id, heading, where;
  };
  // Writes one stored line (trailing blanks dropped) to the text and, unless textOnly, the HTML
  // copy; htmlClass non-null writes it into HTML as a block of its own with that class.
  void emit(std::string_view text, const char* htmlClass, bool textOnly = false);
  // The HTML body, with the pending section's heading written first.
  std::string& html();
  void closePre();
  void closeSection();
  std::ostream& text();
  std::ostream* out_ = nullptr;
  std::unique_ptr<std::ofstream> htmlFile_;
  std::string htmlPath_;
  // The report is written when it closes, its contents first: the body waits here.
  std::string htmlBody_;
  std::vector<Section> sections_;  // the sections written, for the contents
  Section pending_;                // the command's section, until its first output
  bool sectionPending_ = false, sectionOpen_ = false;
  std::string sectionId_;
  std::set<std::string> usedIds_;
  // Where the last character plot starts in the HTML body (npos when none of this section
  // waits for its chart), and how many plots have begun.
  size_t plotStart_ = std::string::npos;
  uint64_t plotsBegun_ = 0;
  int32_t page_ = 1;
  bool lastLineBlank_ = false;
  bool htmlPre_ = false;
  std::vector<std::string> record_;
};
Listing& listing();

// ---- Procedure-facing page services ----
// Texts are read as text(1..length); a length beyond the text is cut to it (and noted).
// Units and the a1 of DSPLCK are accepted and not read: there is one listing.

// Lines left on the page.
int32_t DSPLRM(int32_t unit);
// Keeps the next n lines together: a new page when n > lines left; n == -1 always.
void DSPLCK(int32_t a1, int32_t n);
// text(1..count) as one line after a2-1 blank lines; a1 == 2 writes it as a message line
// (also into the message log, with the severity of the command's last message).
void DSPLST(int32_t a1, int32_t a2, std::string_view text, int32_t count);
// text(1..length) as one line.
void PUTSTR(std::string_view text, int32_t length);
// n blank lines.
void PUTSKP(int32_t n);
// Keeps the next n lines on one page (as DSPLCK).
void PUTCPG(int32_t n);
// A new page (and no blank lines) when skip + need > lines left, else skip blank lines.
void PUTCSK(int32_t skip, int32_t need);
// Room for n lines: a new page when n > lines left; LINECK(0) does nothing. LINECK(1) on the
// last line of a page after a blank line starts a new page too: a block's first line (a
// heading's) never stands alone at the foot of a page.
void LINECK(int32_t n);
// As LINECK, but LINECT(0) always asks for a new page.
void LINECT(int32_t n);
// text(1..length) as one line after spacing-1 blank lines.
void PRTLNC(int32_t unit, int32_t spacing, std::string_view text, int32_t length);
void PRTLCC(int32_t unit, int32_t spacing, std::string_view text, int32_t length);
// buffer(1..length) as one line.
void PRTSTR(std::string_view buffer, int32_t length);
// A line buffer (a char array, blank-filled, not NUL-terminated) is read within its bounds,
// not up to a NUL that may lie beyond it.
template <size_t N>
void PRTSTR(const char (&buffer)[N], int32_t length) {
  PRTSTR(std::string_view(buffer, N), length);
}
template <size_t N>
void DSPLST(int32_t a1, int32_t a2, const char (&text)[N], int32_t count) {
  DSPLST(a1, a2, std::string_view(text, N), count);
}
// n blank lines.
void PRTBLK(int32_t n);
// A progress counter "text n" as a status line on an interactive error stream (never in
// the listing); n == -1 removes it.
void ODOMTR(std::string_view text, int32_t length, int32_t n);

}  // namespace host
