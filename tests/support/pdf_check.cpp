// Test support: PDF files checked and unpacked by qpdf.

#include "support/pdf_check.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>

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

namespace {

// The text of object `reference` ("6 0 R") in qpdf's JSON: from its key to
// the next object's.
std::string objectText(const std::string& json, const std::string& reference) {
  const size_t at = json.find("\"obj:" + reference + "\"");
  if (at == std::string::npos) return "";
  const size_t end = json.find("\"obj:", at + 1);
  return json.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// A JSON string's text with its backslash escapes taken away (qpdf writes
// other characters as UTF-8 itself).
std::string unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// The part of `json` from the top-level key `key` to the top-level key
// `next` (or the end); qpdf indents top-level keys by two blanks.
std::string section(const std::string& json, const std::string& key, const std::string& next) {
  const size_t at = json.find("\n  \"" + key + "\": [");
  if (at == std::string::npos) return "";
  const size_t end = json.find("\n  \"" + next + "\": [", at);
  return json.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

PdfNavigation pdfNavigation(const std::string& path) {
  PdfNavigation navigation;
  CommandResult r = runCommand("/usr/bin/qpdf", {"--json", "--json-key=pages",
                                                 "--json-key=outlines", "--json-key=qpdf", path});
  EXPECT_EQ(r.status, 0) << r.err;
  // qpdf writes the keys in this order: pages, outlines, qpdf (the objects).
  const std::string pages = section(r.out, "pages", "outlines");
  const std::string outlines = section(r.out, "outlines", "qpdf");
  const std::string objects = section(r.out, "qpdf", "");

  // Each page's own object, in order: the "object" that follows its "label".
  std::vector<std::string> pageObjects;
  std::map<std::string, int> placeOf;
  const std::regex pageKey("\"label\": [^,]*,\\s*\"object\": \"(\\d+ 0 R)\"");
  for (std::sregex_iterator it(pages.begin(), pages.end(), pageKey), end; it != end; ++it) {
    pageObjects.push_back((*it)[1]);
    placeOf[(*it)[1]] = static_cast<int>(pageObjects.size());
  }
  // The outline entries with the page each leads to.
  const std::regex entry(
      "\"destpageposfrom1\": (\\d+),[^{}]*?\"title\": \"((?:[^\"\\\\]|\\\\.)*)\"");
  for (std::sregex_iterator it(outlines.begin(), outlines.end(), entry), end; it != end; ++it) {
    navigation.outline.emplace_back(unescaped((*it)[2]), std::stoi((*it)[1]));
  }
  // The named destinations of the catalog's /Dests.
  std::map<std::string, int> destination;
  std::smatch found;
  if (std::regex_search(objects, found, std::regex("\"/Dests\": \"(\\d+ 0 R)\""))) {
    const std::string dests = objectText(objects, found[1]);
    const std::regex named("\"/(\\w+)\": \\[\\s*\"(\\d+ 0 R)\"");
    for (std::sregex_iterator it(dests.begin(), dests.end(), named), end; it != end; ++it) {
      destination[(*it)[1]] = placeOf.count((*it)[2]) != 0 ? placeOf[(*it)[2]] : 0;
    }
  }
  // Each page's links, in order, with the page each leads to.
  const std::regex link("\"/Dest\": \"/(\\w+)\"");
  for (const std::string& page : pageObjects) {
    std::vector<int> targets;
    const std::string text = objectText(objects, page);
    for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
      targets.push_back(destination.count((*it)[1]) != 0 ? destination[(*it)[1]] : 0);
    }
    navigation.links.push_back(targets);
  }
  return navigation;
}
