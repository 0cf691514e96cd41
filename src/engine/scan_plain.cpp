// Text line processing, the bulk path: finds how far a run of plain text
// goes in the read window and copies it into the segment in one pass.

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/engine.h"
#include "engine/internal.h"

namespace {

constexpr uint8_t kSpace = 32;

}  // namespace

RunScan scanPlain(const uint8_t* from, char* to, int32_t limit) {
  RunScan scan;
  int32_t n = 0;
#if defined(__SSE2__)
  // Blanks are counted per byte lane: a lane takes at most one per block,
  // and a scan never passes a window.
  static_assert(kWindowSize / 16 < 256, "blank counts per lane must fit a byte");
  const __m128i highestControl = _mm_set1_epi8(31);
  const __m128i blank = _mm_set1_epi8(' ');
  __m128i blankLanes = _mm_setzero_si128();
  int32_t lastBlankBlock = -1;
  unsigned lastBlankMask = 0;
  bool controlFound = false;
  for (; n + 16 <= limit; n += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n), bytes);
    __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, highestControl), bytes);
    __m128i blanks = _mm_cmpeq_epi8(bytes, blank);
    unsigned controlMask = static_cast<unsigned>(_mm_movemask_epi8(control));
    int32_t take = 16;
    if (controlMask != 0) {
      // Only the blanks before the first control byte count.
      take = __builtin_ctz(controlMask);
      const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
      blanks = _mm_and_si128(blanks, _mm_cmplt_epi8(lanes, _mm_set1_epi8(static_cast<char>(take))));
      controlFound = true;
    }
    blankLanes = _mm_sub_epi8(blankLanes, blanks);
    unsigned blankMask = static_cast<unsigned>(_mm_movemask_epi8(blanks));
    if (blankMask != 0) {
      lastBlankBlock = n;
      lastBlankMask = blankMask;
    }
    if (controlFound) {
      n += take;
      break;
    }
  }
  __m128i sums = _mm_sad_epu8(blankLanes, _mm_setzero_si128());
  scan.blanks = _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
  if (lastBlankBlock >= 0) scan.lastBlank = lastBlankBlock + 31 - __builtin_clz(lastBlankMask);
  if (controlFound) {
    scan.taken = n;
    return scan;
  }
#endif
  for (; n < limit; ++n) {
    uint8_t byte = from[n];
    if (byte < kSpace) break;
    if (byte == kSpace) {
      ++scan.blanks;
      scan.lastBlank = n;
    }
    to[n] = static_cast<char>(byte);
  }
  scan.taken = n;
  return scan;
}
