// The listing and its page model.
#include "host/listing.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>

#include "host/blocks.h"
#include "host/session.h"
#include "core/textfield.h"

namespace host {
namespace {

std::string htmlEscape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A file name as part of an id: letters, digits, '-' and '_' kept, anything else a '_'.
std::string idText(std::string_view s) {
  std::string out;
  for (char c : s)
    out += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
  return out;
}

// The stored form of a line: NULs of never-written buffer cells read as blanks, trailing
// blanks dropped.
std::string storedLine(std::string_view s) {
  std::string t(s);
  // NULs become blanks before the trim, so those at the end of a buffer are dropped along with the
  // real blanks.
  std::replace(t.begin(), t.end(), '\0', ' ');
  return std::string(detail::trimRight(t));
}

const char* severityClass(int32_t severity) {
  return severity <= 1 ? "note" : severity == 2 ? "warning" : "error";
}

// The page header: the command's name at column 1 and "Page n" ending at the page width.
std::string pageHeader(int32_t page) {
  std::string pg = "Page " + std::to_string(page);
  // The width is at least two more than the page text, so room below is never less than 1. At
  // width 80, "Page 12" leaves 72 for the name.
  int32_t width = std::max<int32_t>(CMNGLB.pagewidth, static_cast<int32_t>(pg.size()) + 2);
  std::string name = currentCommand().name;
  size_t room = static_cast<size_t>(width) - pg.size() - 1;  // at least one blank between
  if (name.size() > room) name.resize(room);
  return name + std::string(static_cast<size_t>(width) - name.size() - pg.size(), ' ') + pg;
}

// Each command's output is a section of its own.
const bool registered = [] {
  registerCommandStartHook([] {
    const CommandContext& c = currentCommand();
    std::string_view first = c.lines.empty() ? std::string_view{} : c.lines.front().text;
    listing().beginSection(c.name, first, c.file, c.lines.empty() ? 0 : c.lines.front().line);
  });
  return true;
}();

}  // namespace

Listing& listing() {
  static Listing l;
  return l;
}

Listing::Listing() = default;
// A report still open when the listing is destroyed is written out here.
Listing::~Listing() { closeHtml(); }

void Listing::setTextStream(std::ostream* out) { out_ = out; }

std::ostream& Listing::text() { return out_ ? *out_ : std::cout; }

bool Listing::openHtml(const std::string& path) {
  // An earlier report is finished before the new one starts. A pending section is left alone, so
  // one announced before the report was opened still gets its heading with its first output.
  closeHtml();
  htmlFile_ = std::make_unique<std::ofstream>(path);
  if (!*htmlFile_) {
    htmlFile_.reset();
    return false;
  }
  htmlPath_ = path;
  htmlBody_.clear();
  sections_.clear();
  sectionOpen_ = false;
  htmlPre_ = false;
  return true;
}

// Code that adds output gets the body through here, because the pending section's heading is
// written at this point. A command that prints nothing thus leaves no section and no entry in the
// contents.
std::string& Listing::html() {
  if (sectionPending_) {
    sectionPending_ = false;
    closeSection();
    htmlBody_ += "<section id=\"" + pending_.id + "\"><h2>" + htmlEscape(pending_.heading) +
                 " <span class=\"where\">" + htmlEscape(pending_.where) + "</span></h2>\n";
    sections_.push_back(pending_);
    sectionOpen_ = true;
  }
  return htmlBody_;
}

void Listing::closePre() {
  if (htmlFile_ && htmlPre_) htmlBody_ += "</pre>\n";
  htmlPre_ = false;
}

void Listing::closeSection() {
  closePre();
  if (sectionOpen_) htmlBody_ += "</section>\n";
  sectionOpen_ = false;
}

bool Listing::closeHtml() {
  // The page is held in memory and put together here, since the contents list comes first but is
  // known only at the end. With no report open there is nothing to do, and that counts as success.
  if (!htmlFile_) return true;
  closeSection();
  std::ofstream& f = *htmlFile_;
  f << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>velk listing</title>\n"
       "<style>body{font-family:sans-serif;margin:1em 2em}pre{font-family:monospace;margin:0}"
       ".note{color:#225}.warning{color:#850}.error{color:#a00;font-weight:bold}"
       "h2{font-size:1.1em;margin:1.5em 0 .5em;border-top:1px solid #bbb;padding-top:.5em}"
       ".where{font-weight:normal;color:#666;font-size:.85em}"
       "nav ol{font-family:monospace;padding-left:2em}"
       "figure{margin:1em 0}figure svg{max-width:100%;height:auto}"
       "details.charplot summary{color:#666;cursor:pointer}</style>\n"
       "</head><body>\n";
  if (!sections_.empty()) {
    f << "<nav id=\"contents\"><h1>Contents</h1><ol>\n";
    for (const Section& s : sections_)
      f << "<li><a href=\"#" << s.id << "\">" << htmlEscape(s.heading) << "</a> <span class=\"where\">"
        << htmlEscape(s.where) << "</span></li>\n";
    f << "</ol></nav>\n";
  }
  f << "<main>\n" << htmlBody_ << "</main>\n</body></html>\n";
  f.close();
  // Tested after close(), so that an error in writing the last buffered data is noticed too.
  bool written = !f.fail();
  htmlFile_.reset();
  htmlPath_.clear();
  htmlBody_.clear();
  htmlBody_.shrink_to_fit();
  return written;
}

// Only prepares the section: it settles the id, heading and place, and html() writes them when
// output comes.
void Listing::beginSection(std::string_view command, std::string_view firstLine,
                           std::string_view file, int32_t line) {
  // "line6"; the same line of a later command file is named with the file: "haireye-line6".
  std::string base = line > 0 ? "line" + std::to_string(line) : "command";
  std::string id = base;
  if (usedIds_.contains(id) && !file.empty() && file != "-") {
    std::string stem = idText(std::filesystem::path(file).stem().string());
    if (!stem.empty()) id = base = stem + "-" + base;
  }
  // insert() fails for an id already used, so a third "line6" tries "line6-2", finds it taken and
  // becomes "line6-3".
  for (int n = 2; !usedIds_.insert(id).second; ++n) id = base + "-" + std::to_string(n);
  sectionId_ = id;
  std::string heading(detail::trimRight(firstLine));
  // For a blank line the search finds nothing and the minimum erases the whole heading, which then
  // falls back to the command's name.
  heading.erase(0, std::min(heading.find_first_not_of(" \t"), heading.size()));
  if (heading.empty()) heading = command;
  constexpr size_t kHeadingRoom = 72;
  // Keeps 69 characters and adds three dots, so a shortened heading is exactly 72 long.
  if (heading.size() > kHeadingRoom) heading = heading.substr(0, kHeadingRoom - 3) + "...";
  std::string where = line > 0 ? "line " + std::to_string(line) : "";
  if (!file.empty() && file != "-") where += (where.empty() ? "" : " of ") + std::string(file);
  pending_ = {id, heading, where};
  sectionPending_ = true;
  plotStart_ = std::string::npos;
}

void Listing::applyPageSettings() {
  const Settings& s = settings();
  CMNGLB.pagewidth = s.pageWidth;
  CMNGLB.pagelength = s.pageLength;
  // linesleft equal to pagelength is how newPage() recognises a page with nothing on it, so the
  // two must be set together.
  CMNGLB.linesleft = s.pageLength;
  page_ = 1;
}

// Writes one line to the text stream, the report and the record. It does not count the line
// against the page; callers lower linesleft themselves.
void Listing::emit(std::string_view line, const char* htmlClass, bool textOnly) {
  std::string t = storedLine(line);
  if (static_cast<int32_t>(t.size()) > CMNGLB.pagewidth) {
#ifdef VELK_DEBUG
    internalNote(952, "a listing line of " + std::to_string(t.size()) +
                          " characters is wider than the page");
#endif
  }
  text() << t << '\n';
  lastLineBlank_ = t.empty();
  if (htmlFile_ && !textOnly) {
    std::string& body = html();
    if (htmlClass) {
      // A line with a class gets a pre element of its own, so the shared one is closed first.
      // Plain lines go on sharing one until something closes it.
      closePre();
      body += "<pre class=\"" + std::string(htmlClass) + "\">" + htmlEscape(t) + "</pre>\n";
    } else {
      if (!htmlPre_) body += "<pre>";
      htmlPre_ = true;
      body += htmlEscape(t) + '\n';
    }
  }
  record_.push_back(std::move(t));
}

void Listing::line(std::string_view text) {
  // The break is made before a line that needs it, not after the one that fills the page, so
  // output ending exactly at the foot leaves no empty page behind.
  if (CMNGLB.linesleft <= 0) newPage();
  emit(text, nullptr);
  --CMNGLB.linesleft;
}

void Listing::blankLines(int32_t n) {
  for (int32_t i = 0; i < n; ++i) line("");
}

void Listing::newPage() {
  if (CMNGLB.linesleft == CMNGLB.pagelength) return;  // never leave an empty page
  ++page_;
  if (CMNGLB.pagelength >= kPagingOff) {
    text() << '\n';
    record_.push_back("");
  } else {
    std::string header = pageHeader(page_);
    text() << '\n' << header << '\n';
    // The record marks the page with a form feed, where the text stream gets an empty line.
    record_.push_back("\f" + header);
  }
  // The report has no pages: a break is the blank line it is without paging.
  if (htmlFile_) {
    std::string& body = html();
    if (!htmlPre_) body += "<pre>";
    htmlPre_ = true;
    body += '\n';
  }
  CMNGLB.linesleft = CMNGLB.pagelength;
  lastLineBlank_ = false;
}

void Listing::keepTogether(int32_t n) {
  // -1 always asks for a new page. If n is more than a whole page holds, the block just starts on
  // a fresh one, since newPage() does nothing when the page is still empty.
  if (n == -1 || n > CMNGLB.linesleft) newPage();
}

void Listing::messageLine(std::string_view text, int32_t severity) {
  if (CMNGLB.linesleft <= 0) newPage();
  emit(text, severityClass(severity));
  --CMNGLB.linesleft;
}

void Listing::chart(std::string_view note, std::string_view svg, std::string_view caption,
                    uint64_t definedFrom) {
  if (!note.empty()) {
    if (CMNGLB.linesleft <= 0) newPage();
    // The note goes to the text stream and the record but not to the report, which shows the
    // drawing itself.
    emit(note, nullptr, true);
    --CMNGLB.linesleft;
  }
  if (!htmlFile_) return;
  std::string& body = html();
  closePre();
  std::string plot;
  // True only if a character plot was begun after the caller noted the count in definedFrom, so an
  // older plot is not mistaken for this chart's.
  bool ownPlot = definedFrom != kNoPlot && plotsBegun_ > definedFrom;
  if (ownPlot && plotStart_ != std::string::npos && plotStart_ <= body.size()) {
    plot = body.substr(plotStart_);
    // Cuts the plot off the end of the body so that it can be put back, folded away, beneath the
    // figure. The stored position is then cleared, as it no longer points at a plot.
    body.resize(plotStart_);
    plotStart_ = std::string::npos;
  }
  body += "<figure class=\"chart\">" + std::string(svg);
  if (!caption.empty()) body += "<figcaption>" + htmlEscape(caption) + "</figcaption>";
  body += "</figure>\n";
  if (!plot.empty())
    body += "<details class=\"charplot\"><summary>The chart as a character plot</summary>\n" + plot +
            "</details>\n";
}

void Listing::beginPlot() {
  // Counted even without a report, so the numbers callers compare in chart() do not depend on one
  // being open.
  ++plotsBegun_;
  plotStart_ = std::string::npos;
  if (!htmlFile_) return;
  std::string& body = html();
  closePre();
  // Taken after the section heading is written and the open pre closed, so that the piece chart()
  // cuts out begins with its own tag and leaves the heading in place.
  plotStart_ = body.size();
}

void Listing::flush() {
  text().flush();
  // The report's text is still in memory until closeHtml(), so this does not bring it to disk.
  if (htmlFile_) htmlFile_->flush();
}

}  // namespace host
