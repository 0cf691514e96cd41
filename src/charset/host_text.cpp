// Host text reader: a text file as the host holds it (Unix line ends,
// UTF-8) read as the same text with DOS line ends in the printer's set.
// DOS text, once its first line end is seen, passes straight through.

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "charset/charset.h"
#include "dos/dos.h"

namespace {

constexpr size_t kRawSize = 65536;      // the first 64 KiB tell UTF-8 apart
constexpr size_t kStageSize = 65536;    // converted characters
constexpr uint16_t kReadPiece = 32768;  // one DOS read
constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

// The length of the run of bytes below 128 at the start of `in` (at most
// `length`), copied to `out`. Sixteen bytes are looked at together where
// the processor can; `out` may take up to 15 bytes more than the run when
// `length` allows.
size_t copyAsciiRun(const unsigned char* in, size_t length, char* out) {
  size_t n = 0;
#if defined(__SSE2__)
  for (; n + 16 <= length; n += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + n));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), bytes);
    unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
    if (high != 0) return n + static_cast<size_t>(__builtin_ctz(high));
  }
#endif
  for (; n < length && in[n] < 0x80; ++n) out[n] = static_cast<char>(in[n]);
  return n;
}

// The length of the run of bytes before the first LF of `in` (at most
// `length`), copied to `out` like copyAsciiRun.
size_t copyUpToLineFeed(const char* in, size_t length, char* out) {
  size_t n = 0;
#if defined(__SSE2__)
  const __m128i lineFeed = _mm_set1_epi8('\n');
  for (; n + 16 <= length; n += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + n));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), bytes);
    unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeed)));
    if (found != 0) return n + static_cast<size_t>(__builtin_ctz(found));
  }
#endif
  for (; n < length && in[n] != '\n'; ++n) out[n] = in[n];
  return n;
}

}  // namespace

HostTextReader::~HostTextReader() {
  std::free(raw_);
  std::free(stage_);
}

bool HostTextReader::open(int16_t handle, const SymbolSet* set, bool lineEnds) {
  handle_ = handle;
  set_ = set;
  utf8_ = false;
  lineEnds_ = lineEnds ? LineEnds::Unknown : LineEnds::Dos;
  endOfFile_ = false;
  lastWasReturn_ = false;
  rawStart_ = rawEnd_ = stageStart_ = stageEnd_ = 0;
  if (raw_ == nullptr) raw_ = static_cast<unsigned char*>(std::malloc(kRawSize));
  if (raw_ == nullptr) return false;
  fillRaw();
  if (set_ == nullptr) return true;
  const size_t mark = sizeof kByteOrderMark;
  if (rawEnd_ >= mark && std::memcmp(raw_, kByteOrderMark, mark) == 0) {
    utf8_ = true;
    rawStart_ = mark;
  } else {
    utf8_ = isUtf8Text(raw_, rawEnd_, !endOfFile_);
  }
  if (utf8_ && stage_ == nullptr) stage_ = static_cast<char*>(std::malloc(kStageSize));
  return !utf8_ || stage_ != nullptr;
}

// Moves what is left of the raw bytes to the front and reads behind them
// until the buffer is full or the file ends. Returns whether any byte came.
bool HostTextReader::fillRaw() {
  if (rawStart_ > 0) {
    std::memmove(raw_, raw_ + rawStart_, rawEnd_ - rawStart_);
    rawEnd_ -= rawStart_;
    rawStart_ = 0;
  }
  bool any = false;
  while (!endOfFile_ && rawEnd_ < kRawSize) {
    size_t room = kRawSize - rawEnd_;
    uint16_t piece = room < kReadPiece ? static_cast<uint16_t>(room) : kReadPiece;
    int32_t got = dosRead(handle_, raw_ + rawEnd_, piece);
    if (got <= 0) {
      endOfFile_ = true;  // a failed read ends the file, as for DOS text
      break;
    }
    rawEnd_ += static_cast<size_t>(got);
    any = true;
  }
  return any;
}

// Converts raw UTF-8 into printer bytes, at most `room` of them. A
// sequence cut by the end of the raw bytes waits for the next read; bytes
// that are not UTF-8 pass as they stand.
size_t HostTextReader::convertCharacters(char* out, size_t room) {
  size_t made = 0;
  while (made < room) {
    if (rawStart_ == rawEnd_ && !fillRaw()) break;
    const unsigned char* in = raw_ + rawStart_;
    size_t available = rawEnd_ - rawStart_;
    // ASCII runs are copied as they are.
    size_t most = available < room - made ? available : room - made;
    size_t run = copyAsciiRun(in, most, out + made);
    if (run > 0) {
      made += run;
      rawStart_ += run;
      continue;
    }
    char32_t character;
    int taken = decodeUtf8(in, available, &character);
    if (taken < 0 && !endOfFile_) {
      if (!fillRaw() && rawEnd_ - rawStart_ == available) {
        taken = 0;  // the file ended inside the sequence
      } else {
        continue;
      }
    }
    if (taken <= 0) {
      out[made++] = static_cast<char>(in[0]);
      ++rawStart_;
      continue;
    }
    out[made++] = static_cast<char>(printerByte(set_, character));
    rawStart_ += static_cast<size_t>(taken);
  }
  return made;
}

// Copies text to `out`, turning each bare LF into CR LF when the file's
// first line end was one. Stops when `out` cannot take the next byte (or
// pair). Returns the bytes written; `*taken` the bytes of `in` used.
size_t HostTextReader::convertLineEnds(const char* in, size_t length, char* out, size_t room,
                                       size_t* taken) {
  size_t i = 0;
  size_t made = 0;
  if (lineEnds_ == LineEnds::Unknown) {
    // Up to the first line end the text is the same either way.
    size_t n = length < room ? length : room;
    while (i < n && in[i] != '\r' && in[i] != '\n') ++i;
    std::memcpy(out, in, i);
    made = i;
    if (i < n) lineEnds_ = in[i] == '\r' ? LineEnds::Dos : LineEnds::Unix;
  }
  if (lineEnds_ == LineEnds::Dos) {
    size_t n = length - i < room - made ? length - i : room - made;
    if (n > 0) {
      std::memcpy(out + made, in + i, n);
      i += n;
      made += n;
      lastWasReturn_ = in[i - 1] == '\r';
    }
  } else if (lineEnds_ == LineEnds::Unix) {
    // Each LF that no CR stands before gets one. Kept in a local, the flag
    // stays in a register while the bytes are copied.
    bool afterReturn = lastWasReturn_;
    while (i < length && made < room) {
      size_t n = length - i < room - made ? length - i : room - made;
      size_t k = copyUpToLineFeed(in + i, n, out + made);
      if (k > 0) {
        afterReturn = in[i + k - 1] == '\r';
        i += k;
        made += k;
      }
      if (k == n || made == room) break;
      if (!afterReturn) {
        // When the LF no longer fits behind the CR, it follows in the next
        // read as the LF of a CR LF.
        out[made++] = '\r';
        afterReturn = true;
        if (made == room) break;
      }
      out[made++] = '\n';
      ++i;
      afterReturn = false;
    }
    lastWasReturn_ = afterReturn;
  }
  *taken = i;
  return made;
}

int32_t HostTextReader::read(char* out, size_t count) {
  size_t made = 0;
  while (made < count) {
    if (!utf8_) {
      if (rawStart_ == rawEnd_) {
        if (lineEnds_ == LineEnds::Dos) {
          // DOS text from here on: straight from the file.
          if (endOfFile_) break;
          size_t left = count - made;
          uint16_t piece = left < kReadPiece ? static_cast<uint16_t>(left) : kReadPiece;
          int32_t got = dosRead(handle_, out + made, piece);
          if (got <= 0) {
            endOfFile_ = true;
            break;
          }
          made += static_cast<size_t>(got);
          lastWasReturn_ = out[made - 1] == '\r';
          continue;
        }
        if (!fillRaw()) break;
      }
      size_t taken;
      made += convertLineEnds(reinterpret_cast<const char*>(raw_) + rawStart_, rawEnd_ - rawStart_,
                              out + made, count - made, &taken);
      rawStart_ += taken;
      continue;
    }
    if (stageStart_ == stageEnd_) {
      stageStart_ = 0;
      stageEnd_ = convertCharacters(stage_, kStageSize);
      if (stageEnd_ == 0) break;
    }
    size_t taken;
    made += convertLineEnds(stage_ + stageStart_, stageEnd_ - stageStart_, out + made, count - made,
                            &taken);
    stageStart_ += taken;
  }
  return static_cast<int32_t>(made);
}
