// The parallel driver. Two passes over the pieces: the first counts each piece's lines, which
// gives its first file line and where its rows go in one shared array; the second parses
// every piece straight into its place. Blank lines leave gaps, closed up at the end. A line
// whose quote is not closed may only be the start of a field that holds a line end; the text
// is then parsed again in one piece, record by record, since a piece boundary may fall inside
// such a field.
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
constexpr int64_t kRowsBetweenChecks = 4096;
constexpr size_t kNoFailure = static_cast<size_t>(-1);

struct Chunk {
  int64_t begin = 0, end = 0;  // source offsets
  int64_t firstLine = 0;
  int64_t lines = 0;     // an upper bound of its rows
  int64_t firstRow = 0;  // where its rows go
  int64_t rows = 0;
  int64_t errorLine = 0;
  std::string error;
  bool unclosedQuote = false;
  std::vector<int64_t> nonFinite;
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

void countLines(const TextSource& source, Chunk& chunk) {
  LineReader lines(source, chunk.begin, chunk.end, 0);
  std::string_view raw;
  while (lines.next(raw)) ++chunk.lines;
  if (lines.failed()) chunk.error = lines.error();
}

void noteFailure(std::atomic<size_t>& firstFailed, size_t k) {
  size_t seen = firstFailed.load();
  while (k < seen && !firstFailed.compare_exchange_weak(seen, k)) {
  }
}

// Parses one piece line by line, or record by record when quoted fields may hold line ends.
void parseChunk(const TextSource& source, Chunk& chunk, size_t k, const RowShape& shape, bool byRecord,
                host::Cell8* row, std::string* strings, std::atomic<size_t>& firstFailed) {
  const size_t ncols = shape.columns();
  RowScratch scratch;
  LineReader lines(source, chunk.begin, chunk.end, chunk.firstLine - 1);
  RecordReader records(lines, shape.delimiter);
  std::string_view record;
  auto next = [&] {
    if (byRecord) return records.next(record);
    if (!lines.next(record)) return false;
    record = withoutLineEnd(record);
    return true;
  };
  while (next()) {
    if (isBlankLine(record)) continue;
    const int64_t line = byRecord ? records.firstLine() : lines.number();
    if (chunk.rows == chunk.lines) chunk.error = "The file changed while it was read.";  // more lines than counted
    if (!chunk.error.empty() || !parseRow(record, shape, row, strings, scratch, chunk.error)) {
      chunk.errorLine = line;
      chunk.unclosedQuote = scratch.unclosedQuote;
      noteFailure(firstFailed, k);
      return;
    }
    row += ncols;
    strings += shape.stringCount;
    if (++chunk.rows % kRowsBetweenChecks == 0 && firstFailed.load(std::memory_order_relaxed) < k)
      return;  // an earlier fault is reported
  }
  if (lines.failed()) {
    chunk.error = lines.error();
    chunk.errorLine = 0;
    noteFailure(firstFailed, k);
  }
  chunk.nonFinite = std::move(scratch.nonFinite);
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

ParsedRows failed(const Chunk& c, bool& unclosedQuote) {
  ParsedRows r;
  r.ok = false;
  r.errorLine = c.errorLine;
  r.error = c.error;
  unclosedQuote = c.unclosedQuote;
  return r;
}

ParsedRows parsePieces(const TextSource& source, int64_t begin, int64_t end, int64_t firstLine, const RowShape& shape,
                       size_t chunkCount, bool byRecord, bool& unclosedQuote) {
  unclosedQuote = false;
  std::vector<Chunk> chunks;
  std::string error;
  for (auto [b, e] : splitAtLineEnds(source, begin, end, std::max<size_t>(chunkCount, 1), error)) {
    chunks.emplace_back();
    chunks.back().begin = b;
    chunks.back().end = e;
  }
  if (chunks.empty()) {
    Chunk c;
    c.error = error;
    return failed(c, unclosedQuote);
  }
  runSideBySide(chunks, [&](size_t k) { countLines(source, chunks[k]); });
  int64_t lines = 0;
  for (Chunk& c : chunks) {
    if (!c.error.empty()) return failed(c, unclosedQuote);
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
    parseChunk(source, c, k, shape, byRecord, out.cells.data() + c.firstRow * shape.columns(),
               out.strings.data() + c.firstRow * shape.stringCount, firstFailed);
  });
  if (size_t k = firstFailed.load(); k != kNoFailure) return failed(chunks[k], unclosedQuote);

  out.rows = closeGaps(chunks, shape, out);
  out.cells.resize(static_cast<size_t>(out.rows) * shape.columns());
  out.strings.resize(static_cast<size_t>(out.rows) * shape.stringCount);
  out.nonFinite.assign(shape.columns(), 0);
  for (const Chunk& c : chunks)
    for (size_t col = 0; col < c.nonFinite.size(); ++col) out.nonFinite[col] += c.nonFinite[col];
  return out;
}

}  // namespace

std::vector<std::pair<int64_t, int64_t>> splitAtLineEnds(const TextSource& source, int64_t begin, int64_t end,
                                                         size_t count, std::string& error) {
  std::vector<std::pair<int64_t, int64_t>> pieces;
  const int64_t size = end - begin;
  int64_t from = begin;
  for (size_t k = 1; k <= count; ++k) {
    // A piece ends at the first line start at or after its share of the text.
    int64_t to = end;
    if (k < count) {
      to = std::max(from, begin + size / static_cast<int64_t>(count) * static_cast<int64_t>(k));
      if (to > begin) to = std::min(end, source.nextLineStart(to - 1, error));
      if (to < 0) return {};
    }
    pieces.emplace_back(from, to);
    from = to;
  }
  return pieces;
}

std::vector<std::string_view> splitAtLineEnds(std::string_view text, size_t count) {
  TextSource source(text);
  std::string error;
  std::vector<std::string_view> pieces;
  for (auto [b, e] : splitAtLineEnds(source, 0, static_cast<int64_t>(text.size()), count, error))
    pieces.push_back(text.substr(static_cast<size_t>(b), static_cast<size_t>(e - b)));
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

ParsedRows parseDataLines(const TextSource& source, int64_t begin, int64_t end, int64_t firstLine,
                          const RowShape& shape, size_t chunks) {
  bool unclosedQuote = false;
  ParsedRows r = parsePieces(source, begin, end, firstLine, shape, chunks, false, unclosedQuote);
  if (!r.ok && unclosedQuote) r = parsePieces(source, begin, end, firstLine, shape, 1, true, unclosedQuote);
  return r;
}

ParsedRows parseDataLines(std::string_view text, int64_t firstLine, const RowShape& shape, size_t chunks) {
  TextSource source(text);
  return parseDataLines(source, 0, static_cast<int64_t>(text.size()), firstLine, shape, chunks);
}

}  // namespace velk::csv
