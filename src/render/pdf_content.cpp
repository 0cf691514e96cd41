// The PDF's page content: rectangles as filled paths, text as strings of
// glyph codes, written compactly (the content is most of a listing's PDF):
// lines of one text object move relative to each other, and the font and
// its stretch are set only when they change.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "render/pdf_writer.h"

namespace {

constexpr double kPoint = 72 / kUnitsPerInch;  // points per unit

// `value` in thousandths, rounded half away from zero.
int64_t thousandths(double value) {
  return static_cast<int64_t>(value * 1000 + (value < 0 ? -0.5 : 0.5));
}

// Text is placed in hundred-thousandths of a point: the positions of lines
// a fractional line spacing apart stay exact for hundreds of lines.
constexpr int64_t kFine = 100000;
// Blank lines between two lines that are written as next-line operators.
constexpr int64_t kBlankLines = 3;

int64_t fine(double value) {
  return static_cast<int64_t>(value * kFine + (value < 0 ? -0.5 : 0.5));
}

// Appends `value` / `scale` in decimals without trailing zeros.
void appendScaled(std::string* out, int64_t value, int64_t scale) {
  if (value < 0) {
    out->push_back('-');
    value = -value;
  }
  char digits[24];
  int n = 0;
  int64_t whole = value / scale;
  do {
    digits[n++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole > 0);
  while (n > 0) out->push_back(digits[--n]);
  int64_t fraction = value % scale;
  if (fraction != 0) {
    out->push_back('.');
    for (int64_t place = scale / 10; place > 0 && fraction != 0; place /= 10) {
      out->push_back(static_cast<char>('0' + fraction / place));
      fraction %= place;
    }
  }
}

void appendThousandths(std::string* out, int64_t value) { appendScaled(out, value, 1000); }

// A move in text space: nine decimals keep a line's place within a
// billionth of the font's size.
void appendTextSpace(std::string* out, double value) {
  char text[48];
  int n = snprintf(text, sizeof text, "%.9f", std::clamp(value, -1e12, 1e12));
  while (n > 0 && text[n - 1] == '0') --n;
  if (n > 0 && text[n - 1] == '.') --n;
  if (n == 2 && text[0] == '-' && text[1] == '0') n = 1, text[0] = '0';
  out->append(text, static_cast<size_t>(n));
}

}  // namespace

void appendPdfNumber(std::string* out, double value) { appendThousandths(out, thousandths(value)); }

void PdfContent::begin(double height) {
  content_.clear();
  height_ = height;
  inString_ = inText_ = false;
  fill_ = 0;  // each page starts from the default graphics state: black
  face_ = slot_ = -1;
  leading_ = 0;
}

void PdfContent::endString() {
  if (!inString_) return;
  content_ += nextLine_ ? ")'\n" : ")Tj\n";
  inString_ = false;
}

void PdfContent::endText() {
  endString();
  if (!inText_) return;
  content_ += "ET\n";
  inText_ = false;
}

void PdfContent::rectangle(double x, double y, double width, double height, double ink) {
  endText();  // paths cannot be drawn inside a text object
  bool shading = ink > 0 && ink < 1;
  if (shading) {
    content_ += "q /Multiply gs ";
  }
  if (shading || ink <= 0 || fill_ != 0) {
    appendPdfNumber(&content_, 1 - ink);
    content_ += " g ";
  }
  if (!shading) fill_ = ink >= 1 ? 0 : kFillNotText;
  appendPdfNumber(&content_, x * kPoint);
  content_ += ' ';
  appendPdfNumber(&content_, (height_ - y - height) * kPoint);
  content_ += ' ';
  appendPdfNumber(&content_, width * kPoint);
  content_ += ' ';
  appendPdfNumber(&content_, height * kPoint);
  content_ += shading ? " re f Q\n" : " re f\n";
}

void PdfContent::startString(double x, double y, int face, int slot, const FontSpec& font,
                             double scale) {
  endString();
  if (fill_ != font.colour) {
    // A white rectangle leaves the fill colour white; text is black, or
    // the colour the job selected.
    if (font.colour == 0) {
      content_ += "0 g\n";
    } else {
      for (int shift = 16; shift >= 0; shift -= 8) {
        appendPdfNumber(&content_, static_cast<double>(font.colour >> shift & 0xFF) / 255);
        content_ += ' ';
      }
      content_ += "rg\n";
    }
    fill_ = font.colour;
  }
  if (!inText_) {
    content_ += "BT\n";
    inText_ = true;
    matrixSet_ = false;
  }
  if (face != face_ || slot != slot_) {
    content_ += "/F";
    content_ += std::to_string(face);
    content_ += 's';
    content_ += std::to_string(slot);
    content_ += " 1 Tf\n";
    face_ = face;
    slot_ = slot;
  }
  // The text matrix scales the glyphs to the cell's width and the font's
  // height and puts the line's start in place, as an absolute position:
  // a position reached by a move in text space comes out a hair off, and a
  // glyph on a pixel boundary would land on its other side. A line that
  // starts where the line before started, lower down, moves down only: its
  // horizontal place stays exact.
  int64_t a = thousandths(scale * kPoint), d = thousandths(font.height);
  int64_t lineX = fine(x * kPoint), lineY = fine((height_ - y) * kPoint);
  nextLine_ = false;
  if (!matrixSet_ || a != a_ || d != d_ || lineX != lineX_ || lineY >= lineY_ || d <= 0) {
    appendThousandths(&content_, a);
    content_ += " 0 0 ";
    appendThousandths(&content_, d);
    content_ += ' ';
    appendThousandths(&content_, thousandths(x * kPoint));
    content_ += ' ';
    appendThousandths(&content_, thousandths((height_ - y) * kPoint));
    content_ += " Tm(";
    // The lines below move from here by the exact line spacing: each
    // stays within a thousandth of a point of its own position.
    if (d != d_) leading_ = 0;  // the leading is kept in units of the height
    a_ = a;
    d_ = d;
    matrixSet_ = true;
  } else if (leading_ > 0 && (lineY_ - lineY) % leading_ == 0 &&
             (lineY_ - lineY) / leading_ <= kBlankLines + 1) {
    // Some leadings below the line before: a blank line is a bare T*.
    for (int64_t gap = (lineY_ - lineY) / leading_; gap > 1; --gap) content_ += "T*\n";
    content_ += '(';
    nextLine_ = true;
  } else {
    leading_ = lineY_ - lineY;
    content_ += "0 ";
    appendTextSpace(&content_,
                    -static_cast<double>(leading_) * 1000 / kFine / static_cast<double>(d));
    content_ += " TD(";  // sets the leading too
  }
  lineX_ = lineX;
  lineY_ = lineY;
  inString_ = true;
}

const std::string& PdfContent::finish() {
  endText();
  return content_;
}
