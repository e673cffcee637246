// The listing and its page model.
#include "host/listing.h"

#include <algorithm>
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

// The stored form of a line: NULs of never-written buffer cells read as blanks, trailing
// blanks dropped.
std::string storedLine(std::string_view s) {
  std::string t(s);
  std::replace(t.begin(), t.end(), '\0', ' ');
  return std::string(detail::trimRight(t));
}

const char* severityClass(int32_t severity) {
  return severity <= 1 ? "note" : severity == 2 ? "warning" : "error";
}

// The page header: the command's name at column 1 and "Page n" ending at the page width.
std::string pageHeader(int32_t page) {
  std::string pg = "Page " + std::to_string(page);
  int32_t width = std::max<int32_t>(CMNGLB.pagewidth, static_cast<int32_t>(pg.size()) + 2);
  std::string name = currentCommand().name;
  size_t room = static_cast<size_t>(width) - pg.size() - 1;  // at least one blank between
  if (name.size() > room) name.resize(room);
  return name + std::string(static_cast<size_t>(width) - name.size() - pg.size(), ' ') + pg;
}

}  // namespace

Listing& listing() {
  static Listing l;
  return l;
}

Listing::Listing() = default;
Listing::~Listing() { closeHtml(); }

void Listing::setTextStream(std::ostream* out) { out_ = out; }

std::ostream& Listing::text() { return out_ ? *out_ : std::cout; }

bool Listing::openHtml(const std::string& path) {
  closeHtml();
  htmlFile_ = std::make_unique<std::ofstream>(path);
  if (!*htmlFile_) {
    htmlFile_.reset();
    return false;
  }
  htmlPath_ = path;
  *htmlFile_ << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>velk listing</title>\n"
                "<style>body{font-family:sans-serif}pre{font-family:monospace;margin:0}"
                ".note{color:#225}.warning{color:#850}.error{color:#a00;font-weight:bold}"
                "hr{border:0;border-top:1px solid #999}figure{margin:1em 0}</style>\n"
                "</head><body>\n";
  return true;
}

void Listing::closePre() {
  if (htmlFile_ && htmlPre_) *htmlFile_ << "</pre>\n";
  htmlPre_ = false;
}

bool Listing::closeHtml() {
  if (!htmlFile_) return true;
  closePre();
  *htmlFile_ << "</body></html>\n";
  htmlFile_->close();
  bool written = !htmlFile_->fail();
  htmlFile_.reset();
  htmlPath_.clear();
  return written;
}

void Listing::applyPageSettings() {
  const Settings& s = settings();
  CMNGLB.pagewidth = s.pageWidth;
  CMNGLB.pagelength = s.pageLength;
  CMNGLB.linesleft = s.pageLength;
  page_ = 1;
}

void Listing::emit(std::string_view line, const char* htmlClass) {
  std::string t = storedLine(line);
  if (static_cast<int32_t>(t.size()) > CMNGLB.pagewidth) {
#ifdef VELK_DEBUG
    internalNote(952, "a listing line of " + std::to_string(t.size()) +
                          " characters is wider than the page");
#endif
  }
  text() << t << '\n';
  if (htmlFile_) {
    if (htmlClass) {
      closePre();
      *htmlFile_ << "<pre class=\"" << htmlClass << "\">" << htmlEscape(t) << "</pre>\n";
    } else {
      if (!htmlPre_) *htmlFile_ << "<pre>";
      htmlPre_ = true;
      *htmlFile_ << htmlEscape(t) << '\n';
    }
  }
  record_.push_back(std::move(t));
}

void Listing::line(std::string_view text) {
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
    if (htmlFile_) {
      if (!htmlPre_) *htmlFile_ << "<pre>";
      htmlPre_ = true;
      *htmlFile_ << '\n';
    }
  } else {
    std::string header = pageHeader(page_);
    text() << '\n' << header << '\n';
    record_.push_back("\f" + header);
    if (htmlFile_) {
      closePre();
      *htmlFile_ << "<hr><div class=\"page\">" << htmlEscape(header) << "</div>\n";
    }
  }
  CMNGLB.linesleft = CMNGLB.pagelength;
}

void Listing::keepTogether(int32_t n) {
  if (n == -1 || n > CMNGLB.linesleft) newPage();
}

void Listing::messageLine(std::string_view text, int32_t severity) {
  if (CMNGLB.linesleft <= 0) newPage();
  emit(text, severityClass(severity));
  --CMNGLB.linesleft;
}

void Listing::chart(std::string_view note, std::string_view svg, std::string_view caption) {
  line(note);
  if (htmlFile_) {
    closePre();
    *htmlFile_ << "<figure>" << svg << "<figcaption>" << htmlEscape(caption)
               << "</figcaption></figure>\n";
  }
}

void Listing::flush() {
  text().flush();
  if (htmlFile_) htmlFile_->flush();
}

}  // namespace host
