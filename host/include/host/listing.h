// The output listing with its page model, and the services that print into it.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The listing: text lines with a page model (CMNGLB.pagewidth, pagelength, linesleft), written
// to a text stream and, when asked, to an HTML file. Lines are stored without trailing blanks.
class Listing {
 public:
  // Where the text listing goes (std::cout by default) and the HTML copy ("" none).
  void setTextStream(std::ostream* out);
  bool openHtml(const std::string& path);
  void closeHtml();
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
  // A chart emitted as SVG: the text note line, and the SVG embedded in HTML.
  void chart(std::string_view note, std::string_view svg, std::string_view caption);
  void flush();

  int32_t pageNumber() const { return page_; }
  // Every line printed since the last clear, with page starts marked as "\f" lines; tests use it.
  const std::vector<std::string>& record() const { return record_; }
  void clearRecord() { record_.clear(); }

 private:
  void emit(std::string_view text, bool isHeader);
  std::ostream* out_ = nullptr;
  std::ostream* html_ = nullptr;
  std::string htmlPath_;
  int32_t page_ = 1;
  bool htmlPre_ = false;
  std::vector<std::string> record_;
};
Listing& listing();

// ---- Procedure-facing page services ----
int32_t DSPLRM(int32_t unit);  // lines left on the page
void DSPLCK(int32_t a1, int32_t n);
void DSPLST(int32_t a1, int32_t a2, std::string_view text, int32_t count);
void PUTSTR(std::string_view text, int32_t length);
void PUTSKP(int32_t n);
void PUTCPG(int32_t n);
void PUTCSK(int32_t skip, int32_t need);
void LINECK(int32_t n);
void LINECT(int32_t n);
void PRTLNC(int32_t unit, int32_t spacing, std::string_view text, int32_t length);
void PRTLCC(int32_t unit, int32_t spacing, std::string_view text, int32_t length);
void PRTSTR(std::string_view buffer, int32_t length);
void PRTBLK(int32_t n);
void ODOMTR(std::string_view text, int32_t length, int32_t n);

}  // namespace host
