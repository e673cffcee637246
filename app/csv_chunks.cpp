// The parallel driver. Two passes over the pieces: the first counts each piece's lines, which
// gives its first file line and where its rows go in one shared array; the second parses
// every piece straight into its place. Blank lines leave gaps, closed up at the end.
#include "csv_chunks.h"

#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

namespace velk::csv {
namespace {

constexpr size_t kMinChunkBytes = size_t{1} << 20;  // below this a thread costs more than it saves
constexpr size_t kMaxChunks = 16;
constexpr size_t kHandBackBytes = size_t{4} << 20;  // text is handed back in stretches of this size
constexpr int64_t kRowsBetweenChecks = 4096;
constexpr size_t kNoFailure = static_cast<size_t>(-1);

struct Chunk {
  std::string_view text;
  int64_t firstLine = 0;
  int64_t lines = 0;     // an upper bound of its rows
  int64_t firstRow = 0;  // where its rows go
  int64_t rows = 0;
  int64_t errorLine = 0;
  std::string error;
  std::exception_ptr exception;
};

// Runs work(k) for every chunk, each on its own thread (the first on this one); an exception
// is kept in its chunk and thrown again here, the first in chunk order.
template <class Work>
void runSideBySide(std::vector<Chunk>& chunks, Work work) {
  auto guarded = [&](size_t k) {
    try {
      work(k);
    } catch (...) {
      chunks[k].exception = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> threads;
    threads.reserve(chunks.size() - 1);
    for (size_t k = 1; k < chunks.size(); ++k) {
      try {
        threads.emplace_back(guarded, k);
      } catch (const std::system_error&) {
        guarded(k);  // no thread to be had: the piece is parsed here
      }
    }
    guarded(0);
  }
  for (const Chunk& c : chunks)
    if (c.exception) std::rethrow_exception(c.exception);
}

int64_t countLines(std::string_view piece, const TextDone& done) {
  int64_t n = !piece.empty() && piece.back() != '\n' ? 1 : 0;  // a last line without its line end
  for (size_t at = 0; at < piece.size(); at += kHandBackBytes) {
    std::string_view block = piece.substr(at, kHandBackBytes);
    const char* end = block.data() + block.size();
    for (const char* p = block.data(); (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))));
         ++p)
      ++n;
    if (done) done(block.data(), end);
  }
  return n;
}

void noteFailure(std::atomic<size_t>& firstFailed, size_t k) {
  size_t seen = firstFailed.load();
  while (k < seen && !firstFailed.compare_exchange_weak(seen, k)) {
  }
}

void parseChunk(Chunk& chunk, size_t k, const RowShape& shape, host::Cell8* row, std::string* strings,
                std::atomic<size_t>& firstFailed, const TextDone& done) {
  const size_t ncols = shape.columns();
  std::vector<std::string> scratch;
  LineCursor cursor{chunk.text.data(), chunk.text.data() + chunk.text.size(), chunk.firstLine - 1};
  const char* handedBack = cursor.p;
  std::string_view line;
  while (cursor.next(line)) {
    if (isBlankLine(line)) continue;
    if (chunk.rows == chunk.lines) chunk.error = "The file changed while it was read.";  // more lines than counted
    if (!chunk.error.empty() || !parseRow(line, shape, row, strings, scratch, chunk.error)) {
      chunk.errorLine = cursor.number;
      noteFailure(firstFailed, k);
      return;
    }
    row += ncols;
    strings += shape.stringCount;
    if (++chunk.rows % kRowsBetweenChecks != 0) continue;
    if (firstFailed.load(std::memory_order_relaxed) < k) return;  // an earlier fault is reported
    if (done && static_cast<size_t>(cursor.p - handedBack) >= kHandBackBytes) {
      done(handedBack, cursor.p);
      handedBack = cursor.p;
    }
  }
  if (done) done(handedBack, cursor.p);
}

// Sizes a new array of n cells. The pages are first faulted in by all threads at once: on a
// single thread each first touch is paid in turn, at about the cost of the parsing itself.
void allocateSideBySide(std::vector<host::Cell8>& cells, size_t n, std::vector<Chunk>& chunks) {
  if (chunks.size() == 1) {
    cells.resize(n);
    return;
  }
  cells.reserve(n);
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t base = reinterpret_cast<uintptr_t>(cells.data());
  const size_t share = (n * sizeof(host::Cell8) / chunks.size() + page - 1) / page * page;
  const uintptr_t first = (base + page - 1) / page * page;
  const uintptr_t last = (base + n * sizeof(host::Cell8)) / page * page;
  runSideBySide(chunks, [&](size_t k) {
    const uintptr_t b = first + k * share;
    const uintptr_t e = std::min(last, b + share);
    if (b < e) ::madvise(reinterpret_cast<void*>(b), e - b, MADV_POPULATE_WRITE);  // only a hint
  });
  cells.resize(n);
}

// Moves each chunk's rows down over the gaps its blank lines left before it.
int64_t closeGaps(const std::vector<Chunk>& chunks, const RowShape& shape, ParsedRows& out) {
  const size_t ncols = shape.columns();
  const size_t nstr = shape.stringCount;
  int64_t next = 0;
  for (const Chunk& c : chunks) {
    if (c.firstRow != next && c.rows > 0) {
      std::memmove(out.cells.data() + next * ncols, out.cells.data() + c.firstRow * ncols,
                   static_cast<size_t>(c.rows) * ncols * sizeof(host::Cell8));
      auto from = out.strings.begin() + c.firstRow * static_cast<int64_t>(nstr);
      std::move(from, from + c.rows * static_cast<int64_t>(nstr), out.strings.begin() + next * static_cast<int64_t>(nstr));
    }
    next += c.rows;
  }
  return next;
}

}  // namespace

std::vector<std::string_view> splitAtLineEnds(std::string_view text, size_t count) {
  std::vector<std::string_view> pieces;
  size_t begin = 0;
  for (size_t k = 1; k <= count; ++k) {
    // A piece ends at the first line start at or after its share of the text.
    size_t end = k < count ? std::max(begin, text.size() / count * k) : text.size();
    if (k < count && end > 0) {
      size_t nl = text.find('\n', end - 1);
      end = nl == std::string_view::npos ? text.size() : nl + 1;
    }
    pieces.push_back(text.substr(begin, end - begin));
    begin = end;
  }
  return pieces;
}

size_t chunkCountFor(size_t bytes) {
  if (bytes < 2 * kMinChunkBytes) return 1;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int usable = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
  const size_t cores = static_cast<size_t>(std::max(usable, 1));
  return std::clamp<size_t>(bytes / kMinChunkBytes, 1, std::min(cores, kMaxChunks));
}

ParsedRows parseDataLines(std::string_view text, int64_t firstLine, const RowShape& shape, size_t chunkCount,
                          const TextDone& done) {
  std::vector<Chunk> chunks;
  for (std::string_view piece : splitAtLineEnds(text, std::max<size_t>(chunkCount, 1))) {
    chunks.emplace_back();
    chunks.back().text = piece;
  }
  runSideBySide(chunks, [&](size_t k) { chunks[k].lines = countLines(chunks[k].text, done); });
  int64_t lines = 0;
  for (Chunk& c : chunks) {
    c.firstLine = firstLine + lines;
    c.firstRow = lines;
    lines += c.lines;
  }

  ParsedRows out;
  allocateSideBySide(out.cells, static_cast<size_t>(lines) * shape.columns(), chunks);
  out.strings.resize(static_cast<size_t>(lines) * shape.stringCount);
  std::atomic<size_t> firstFailed{kNoFailure};
  runSideBySide(chunks, [&](size_t k) {
    Chunk& c = chunks[k];
    parseChunk(c, k, shape, out.cells.data() + c.firstRow * shape.columns(),
               out.strings.data() + c.firstRow * shape.stringCount, firstFailed, done);
  });

  if (size_t k = firstFailed.load(); k != kNoFailure) {
    ParsedRows failed;
    failed.ok = false;
    failed.errorLine = chunks[k].errorLine;
    failed.error = std::move(chunks[k].error);
    return failed;
  }
  out.rows = closeGaps(chunks, shape, out);
  out.cells.resize(static_cast<size_t>(out.rows) * shape.columns());
  out.strings.resize(static_cast<size_t>(out.rows) * shape.stringCount);
  return out;
}

}  // namespace velk::csv
