// Test support: PDF files checked and unpacked by qpdf.

#include "support/pdf_check.h"

#include <gtest/gtest.h>

#include "support/run.h"

bool pdfChecks(const std::string& path, std::string* report) {
  CommandResult r = runCommand("/usr/bin/qpdf", {"--check", path});
  *report =
      "qpdf --check " + path + " (status " + std::to_string(r.status) + "):\n" + r.out + r.err;
  return r.status == 0 && report->find("WARNING") == std::string::npos &&
         report->find("No syntax or stream encoding errors found") != std::string::npos;
}

void expectPdfChecks(const std::string& path) {
  std::string report;
  EXPECT_TRUE(pdfChecks(path, &report)) << report;
}

void expectPdfBytesCheck(const std::string& bytes) {
  ScratchDir dir;
  dir.write("CHECK.PDF", bytes);
  expectPdfChecks(dir.at("CHECK.PDF"));
}

std::string unpackedPdf(const std::string& path) {
  CommandResult r = runCommand("/usr/bin/qpdf", {"--qdf", "--object-streams=disable", path, "-"});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}
