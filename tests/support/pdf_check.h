// Test support for every test that makes a PDF: the file checked by qpdf
// (its cross-reference index, objects and streams; poppler would quietly
// repair a broken index), and the file unpacked to be read as text.
#pragma once

#include <string>
#include <utility>
#include <vector>

// True when the PDF file at `path` passes `qpdf --check` without a
// warning; qpdf's report in `*report` either way.
bool pdfChecks(const std::string& path, std::string* report);

// Fails the running test, with qpdf's report, unless the PDF file at
// `path` passes `qpdf --check` without a warning.
void expectPdfChecks(const std::string& path);

// The same for a PDF held in memory.
void expectPdfBytesCheck(const std::string& bytes);

// The PDF file at `path` with its streams uncompressed and its object
// streams unpacked (qpdf --qdf), to look for dictionary entries in it.
std::string unpackedPdf(const std::string& path);

// What a PDF's navigation leads to, read back with qpdf --json: the outline
// entries in order (title as UTF-8, page from 1), and for each page the
// pages its links lead to, in order (0: a link to no page).
struct PdfNavigation {
  std::vector<std::pair<std::string, int>> outline;
  std::vector<std::vector<int>> links;
};
PdfNavigation pdfNavigation(const std::string& path);
