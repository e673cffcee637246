// The parallel driver. The text is cut at line ends into pieces of a fixed size (by the data,
// never by the number of threads), handed out to the worker threads one at a time. Two passes
// over the pieces: the first counts each piece's lines, which gives its first file line and
// where its rows go in one shared array; the second parses every piece straight into its
// place. Blank lines leave gaps, closed up at the end. A line whose quote is not closed may
// only be the start of a field that holds a line end; the text is then parsed again in one
// piece, record by record, since a piece boundary may fall inside such a field.
#include "csv/csv_chunks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>

#include "host/parallel.h"

namespace velk::csv {
namespace {

constexpr size_t kPieceBytes = size_t{1} << 20;  // below twice this the text is one piece
constexpr int64_t kRowsBetweenChecks = 4096;
constexpr size_t kNoFailure = static_cast<size_t>(-1);
constexpr size_t kCountBlockBytes = size_t{256} << 10;
constexpr size_t kPopulateBytes = size_t{32} << 20;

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
  std::vector<int64_t> blanked;
};

// Text buffers handed from piece to piece, so that each is allocated and faulted in once
// per thread rather than once per piece.
class BufferPool {
 public:
  std::vector<char> take() {
    std::lock_guard<std::mutex> hold(lock_);
    if (free_.empty()) return {};
    std::vector<char> b = std::move(free_.back());
    free_.pop_back();
    return b;
  }
  void give(std::vector<char>&& b) {
    std::lock_guard<std::mutex> hold(lock_);
    free_.push_back(std::move(b));
  }

 private:
  std::mutex lock_;
  std::vector<std::vector<char>> free_;
};

// Runs work(k) for every index below n on the worker threads. An exception is kept by its
// index and the first in index order is thrown again here, whichever thread met it first.
template <class Work>
void runOnWorkers(size_t n, Work work) {
  std::vector<std::exception_ptr> exceptions(n);
  host::parallelChunks(static_cast<int64_t>(n), [&](int64_t k) {
    try {
      work(static_cast<size_t>(k));
    } catch (...) {
      exceptions[static_cast<size_t>(k)] = std::current_exception();
    }
  });
  for (const std::exception_ptr& e : exceptions)
    if (e) std::rethrow_exception(e);
}

// The lines of a piece are its line ends, and one more when its last line has none (as
// LineReader walks them). Counted over blocks of the text, not line by line.
void countLines(const TextSource& source, Chunk& chunk, BufferPool& buffers) {
  auto count = [](const char* p, size_t n) {
    int64_t lines = 0;
    for (const char* e = p + n; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(e - p)))); ++p)
      ++lines;
    return lines;
  };
  const int64_t size = chunk.end - chunk.begin;
  if (size <= 0) return;
  char last = 0;
  if (const char* memory = source.memory()) {
    chunk.lines = count(memory + chunk.begin, static_cast<size_t>(size));
    last = memory[chunk.end - 1];
  } else {
    std::vector<char> block = buffers.take();
    block.resize(std::max(block.size(), kCountBlockBytes));
    for (int64_t at = chunk.begin; at < chunk.end;) {
      const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block.size()), chunk.end - at));
      if (!source.read(at, block.data(), n, chunk.error)) break;
      chunk.lines += count(block.data(), n);
      last = block[n - 1];
      at += static_cast<int64_t>(n);
    }
    buffers.give(std::move(block));
    if (!chunk.error.empty()) return;
  }
  if (last != '\n') ++chunk.lines;
}

void noteFailure(std::atomic<size_t>& firstFailed, size_t k) {
  size_t seen = firstFailed.load();
  while (k < seen && !firstFailed.compare_exchange_weak(seen, k)) {
  }
}

// Parses one piece line by line, or record by record when quoted fields may hold line ends.
void parseChunk(const TextSource& source, Chunk& chunk, size_t k, const RowShape& shape, bool byRecord,
                host::Cell8* row, std::string* strings, std::atomic<size_t>& firstFailed, BufferPool& buffers) {
  const size_t ncols = shape.columns();
  RowScratch scratch;
  LineReader lines(source, chunk.begin, chunk.end, chunk.firstLine - 1, buffers.take());
  struct GiveBack {
    LineReader& lines;
    BufferPool& buffers;
    ~GiveBack() { buffers.give(lines.takeBuffer()); }
  } giveBack{lines, buffers};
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
  chunk.blanked = std::move(scratch.blanked);
}

// Sizes a new array of n cells. The pages are first faulted in on the worker threads: on a
// single thread each first touch is paid in turn, at about the cost of the parsing itself.
void allocateOnWorkers(std::vector<host::Cell8>& cells, size_t n) {
  const size_t bytes = n * sizeof(host::Cell8);
  if (bytes < 2 * kPopulateBytes || host::workerThreads() <= 1) {
    cells.resize(n);
    return;
  }
  cells.reserve(n);
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t base = reinterpret_cast<uintptr_t>(cells.data());
  const uintptr_t first = (base + page - 1) / page * page;
  const uintptr_t last = (base + bytes) / page * page;
  const size_t slices = (bytes + kPopulateBytes - 1) / kPopulateBytes;
  runOnWorkers(slices, [&](size_t k) {
    const uintptr_t b = first + k * kPopulateBytes;
    const uintptr_t e = std::min(last, b + kPopulateBytes);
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

// The pieces' counts of one kind, added up per column.
std::vector<int64_t> sumPerColumn(const std::vector<Chunk>& chunks, std::vector<int64_t> Chunk::*counts,
                                  size_t columns) {
  std::vector<int64_t> sum(columns, 0);
  for (const Chunk& c : chunks)
    for (size_t col = 0; col < (c.*counts).size(); ++col) sum[col] += (c.*counts)[col];
  return sum;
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
  BufferPool buffers;
  runOnWorkers(chunks.size(), [&](size_t k) { countLines(source, chunks[k], buffers); });
  int64_t lines = 0;
  for (Chunk& c : chunks) {
    if (!c.error.empty()) return failed(c, unclosedQuote);
    c.firstLine = firstLine + lines;
    c.firstRow = lines;
    lines += c.lines;
  }

  ParsedRows out;
  allocateOnWorkers(out.cells, static_cast<size_t>(lines) * shape.columns());
  out.strings.resize(static_cast<size_t>(lines) * shape.stringCount);
  std::atomic<size_t> firstFailed{kNoFailure};
  runOnWorkers(chunks.size(), [&](size_t k) {
    Chunk& c = chunks[k];
    if (firstFailed.load(std::memory_order_relaxed) < k) return;  // an earlier fault is reported
    parseChunk(source, c, k, shape, byRecord, out.cells.data() + c.firstRow * shape.columns(),
               out.strings.data() + c.firstRow * shape.stringCount, firstFailed, buffers);
  });
  if (size_t k = firstFailed.load(); k != kNoFailure) return failed(chunks[k], unclosedQuote);

  out.rows = closeGaps(chunks, shape, out);
  out.cells.resize(static_cast<size_t>(out.rows) * shape.columns());
  out.strings.resize(static_cast<size_t>(out.rows) * shape.stringCount);
  out.nonFinite = sumPerColumn(chunks, &Chunk::nonFinite, shape.columns());
  out.blanked = sumPerColumn(chunks, &Chunk::blanked, shape.columns());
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

size_t chunkCountFor(size_t bytes) { return bytes < 2 * kPieceBytes ? 1 : bytes / kPieceBytes; }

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
