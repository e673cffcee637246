// The listing and its page model.
#include "host/listing.h"

#include <fstream>
#include <iostream>
#include <memory>

#include "host/blocks.h"
#include "host/session.h"

namespace host {
namespace {

// Writes listing lines to a text stream, mirrors them to an optional HTML file and keeps a copy in
// record_. Paging runs on CMNGLB.linesleft: line and messageLine count it down and call newPage
// once it is used up. In HTML, ordinary lines share one open <pre> block, and htmlPre_ tells
// whether it is open, so whatever writes other markup must close the block and clear the flag
// first.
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

std::string rtrim(std::string_view s) {
  size_t n = s.find_last_not_of(' ');
  return n == std::string_view::npos ? std::string() : std::string(s.substr(0, n + 1));
}

// Owns the stream that html_ points to, so the two are set and cleared together.
std::unique_ptr<std::ofstream> gHtmlFile;

}  // namespace

Listing& listing() {
  static Listing l;
  return l;
}

void Listing::setTextStream(std::ostream* out) { out_ = out; }

bool Listing::openHtml(const std::string& path) {
  // Ends an earlier HTML file with its closing tags. It also leaves html_ null, so if the new file
  // cannot be opened, output goes on without HTML.
  closeHtml();
  gHtmlFile = std::make_unique<std::ofstream>(path);
  if (!*gHtmlFile) {
    gHtmlFile.reset();
    return false;
  }
  html_ = gHtmlFile.get();
  htmlPath_ = path;
  *html_ << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>velk listing</title>\n"
            "<style>body{font-family:sans-serif}pre{font-family:monospace;margin:0}"
            ".note{color:#225}.warning{color:#850}.error{color:#a00;font-weight:bold}"
            "hr{border:0;border-top:1px solid #999}figure{margin:1em 0}</style>\n"
            "</head><body>\n";
  return true;
}

void Listing::closeHtml() {
  if (!html_) return;
  if (htmlPre_) *html_ << "</pre>\n";
  htmlPre_ = false;
  *html_ << "</body></html>\n";
  html_->flush();
  gHtmlFile.reset();
  html_ = nullptr;
}

void Listing::applyPageSettings() {
  const Settings& s = settings();
  CMNGLB.pagewidth = s.pageWidth;
  CMNGLB.pagelength = s.pageLength;
  // A full count marks an untouched page, which is how newPage knows that it has nothing to do.
  CMNGLB.linesleft = s.pageLength;
}

void Listing::emit(std::string_view text, bool isHeader) {
  // Trailing blanks go before the width is tested, so they cannot make a line too wide. A line
  // that is too wide is still written whole.
  std::string t = rtrim(text);
  if (static_cast<int32_t>(t.size()) > CMNGLB.pagewidth && !isHeader) {
#ifdef VELK_DEBUG
    internalNote(952, "a listing line of " + std::to_string(t.size()) +
                          " characters is wider than the page");
#endif
  }
  std::ostream& out = out_ ? *out_ : std::cout;
  out << t << '\n';
  if (html_) {
    if (!htmlPre_) {
      *html_ << "<pre>";
      htmlPre_ = true;
    }
    *html_ << htmlEscape(t) << '\n';
  }
  record_.push_back(t);
}

void Listing::line(std::string_view text) {
  // The page turns before the next line and not after the last one: with a page length of 3, three
  // lines bring the count to 0 and the fourth starts the new page. A listing that ends on a full
  // page thus gets no empty page after it.
  if (CMNGLB.linesleft <= 0) newPage();
  emit(text, false);
  --CMNGLB.linesleft;
}

void Listing::blankLines(int32_t n) {
  for (int32_t i = 0; i < n; ++i) line("");
}

void Listing::newPage() {
  if (CMNGLB.linesleft == CMNGLB.pagelength) return;
  std::ostream& out = out_ ? *out_ : std::cout;
  ++page_;
  // With paging off a page break is just a blank line in the text and the record, and the HTML
  // gets nothing.
  if (CMNGLB.pagelength >= kPagingOff) {
    out << '\n';
    record_.push_back("");
  } else {
    std::string name = currentCommand().name;
    std::string pg = "Page " + std::to_string(page_);
    int32_t width = CMNGLB.pagewidth;
    std::string header = name;
    int32_t pad = width - static_cast<int32_t>(name.size() + pg.size());
    // Puts the page number at the right edge: at width 80, a 4-character name and "Page 12" leave
    // 80 - 11 = 69 blanks. At least one blank stays when the two do not fit.
    header += std::string(pad > 1 ? pad : 1, ' ');
    header += pg;
    out << '\n' << header << '\n';
    // The form feed that marks a new page goes into the record only; the text stream gets a blank
    // line instead.
    record_.push_back("\f" + header);
    if (html_) {
      if (htmlPre_) *html_ << "</pre>\n";
      htmlPre_ = false;
      *html_ << "<hr><div class=\"page\">" << htmlEscape(header) << "</div>\n";
    }
  }
  CMNGLB.linesleft = CMNGLB.pagelength;
}

void Listing::keepTogether(int32_t n) {
  // -1 forces a new page. Otherwise the page turns when fewer than n lines are left: with 5 left,
  // n = 5 stays and n = 6 moves on.
  if (n == -1 || n > CMNGLB.linesleft) newPage();
}

void Listing::messageLine(std::string_view text, int32_t severity) {
  if (CMNGLB.linesleft <= 0) newPage();
  std::ostream& out = out_ ? *out_ : std::cout;
  std::string t = rtrim(text);
  out << t << '\n';
  record_.push_back(t);
  --CMNGLB.linesleft;
  if (html_) {
    if (htmlPre_) *html_ << "</pre>\n";
    // The message gets a block of its own for its colour. With the flag cleared, the next ordinary
    // line opens a new <pre>.
    htmlPre_ = false;
    const char* cls = severity <= 1 ? "note" : severity == 2 ? "warning" : "error";
    *html_ << "<pre class=\"" << cls << "\">" << htmlEscape(t) << "</pre>\n";
  }
}

void Listing::chart(std::string_view note, std::string_view svg, std::string_view caption) {
  // The text stream and the record get this note in place of the drawing. The svg goes into the
  // HTML as markup, while the caption is escaped as text.
  line(note);
  if (html_) {
    if (htmlPre_) *html_ << "</pre>\n";
    htmlPre_ = false;
    *html_ << "<figure>" << svg << "<figcaption>" << htmlEscape(caption)
           << "</figcaption></figure>\n";
  }
}

void Listing::flush() {
  (out_ ? *out_ : std::cout).flush();
  if (html_) html_->flush();
}

}  // namespace host
