// Syntax highlighting: which language a source file is written in, and the
// print style of every character of its lines, bold, italic or both, by
// the language definition's semantic styles (KDE's KSyntaxHighlighting).
// The library and Qt live in a module of their own (folianhighlight.so),
// loaded the first time highlighting is asked for, so that a run without
// it neither loads them nor pays for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Print styles ---------------------------------------------------------------

// One byte per character: the face in the low two bits, a colour in the
// next three (0 is black, the only colour printed without colour output).
constexpr uint8_t kStylePlain = 0;
constexpr uint8_t kStyleBold = 1;
constexpr uint8_t kStyleItalic = 2;
constexpr uint8_t kStyleBoldItalic = 3;
constexpr uint8_t kStyleFaceMask = 3;
constexpr int kStyleColourShift = 2;

// The semantic styles of a language definition, as the module reports
// them for each character (our own numbering; the module translates).
enum class SyntaxStyle : uint8_t {
  Normal,
  Keyword,
  Function,
  Variable,
  ControlFlow,
  Operator,
  BuiltIn,
  Extension,
  Preprocessor,
  Attribute,
  Char,
  SpecialChar,
  String,
  VerbatimString,
  SpecialString,
  Import,
  DataType,
  DecVal,
  BaseN,
  Float,
  Constant,
  Comment,
  Documentation,
  Annotation,
  CommentVar,
  RegionMarker,
  Information,
  Warning,
  Alert,
  Error,
  Others,
};
constexpr int kSyntaxStyleCount = 31;

// The face a semantic style prints in: keywords, control flow,
// preprocessor, imports and types bold; comments and documentation (their
// tags and the names they mention included) italic; alerts such as TODO
// and FIXME bold italic; everything else plain.
uint8_t faceOf(SyntaxStyle style);

// The colour class of a semantic style for colour output (0 black, 1 to 7
// the dark colours of highlightColourRgb), 0 for everything not coloured.
uint8_t colourOf(SyntaxStyle style);

// The colour of class 1..7 as 0xRRGGBB: dark enough that the text stays
// legible when the page is printed in grey. Class 0 and others: black.
uint32_t highlightColourRgb(uint8_t colourClass);

// The print style of every semantic style: the face, with the colour class
// above it when `colour`.
void printStyleTable(bool colour, uint8_t table[kSyntaxStyleCount]);

// The module ---------------------------------------------------------------

// Loads the module and the library's definitions, once per process. False
// with the reason in *why (the module or a library it needs is missing, or
// it is not the module this program was built with). Later calls give the
// first answer.
bool loadHighlighting(std::string* why);

// The module's file: beside the running program, else in the library
// directory it is installed to. Empty when the program's directory is
// unknown.
std::vector<std::string> highlightModulePaths();

// Languages (each needs loadHighlighting first; before it, or after it
// failed, they find nothing) -------------------------------------------------

// The language named `name`: a definition's name, ignoring case ("c++",
// "python"), else a file extension of one ("py", "rs", "cpp"). Returns its
// name as the library spells it, or "" when none is called so.
std::string languageNamed(const std::string& name);

// The language of a file by its name (without directory) through the
// library's own file-name patterns ("main.c", "Dockerfile",
// "CMakeLists.txt"), else through them in lower case ("MAIN.CPP",
// "MAKEFILE"); "" when none.
std::string languageForFileName(const std::string& fileName);

// The language of a text whose first line is `line` (without its line end):
// a "#!" line names its interpreter, directly or through env ("#!/bin/sh",
// "#!/usr/bin/env python3", "#!/usr/bin/env -S perl -w"), mapped by a table
// of our own; "" for any other line or an interpreter not in the table.
std::string languageForFirstLine(const std::string& line);

// The definition name our table gives an interpreter's name
// ("python3.11" -> "Python", "bash" -> "Bash"), "" for none. Needs no
// module.
const char* interpreterLanguage(const std::string& interpreter);

// The interpreter a "#!" line names ("python3" for "#!/usr/bin/env
// python3", "sh" for "#! /bin/sh -e"), "" for no such line. Needs no module.
std::string shebangInterpreter(const std::string& line);

// Every language a user may name, with its section ("Sources", "Scripts"),
// sorted by name; hidden definitions are left out.
struct LanguageEntry {
  std::string name;
  std::string section;
};
std::vector<LanguageEntry> listLanguages();

// Highlighting lines (one file at a time) -------------------------------------

// Starts highlighting in `language` (a name from the lookups above) from a
// first line, with `table` giving the print style of each semantic style.
// Returns false when the language is not known; lines are then all plain.
bool startHighlighting(const std::string& language, const uint8_t table[kSyntaxStyleCount]);

// The print style of each of the `length` UTF-16 code units of the next
// source line (without its line end) into `styles`; the state of the
// definition (an open comment, a string, a here-document) carries on to
// the next line. Plain everywhere when no language is started.
void highlightLine(const char16_t* text, size_t length, uint8_t* styles);

// Frees what the module holds (the definitions, the highlighter); a later
// loadHighlighting loads them again. Otherwise they stay for the life of
// the process, the same for every run, and the module frees them at its
// end; tests call it to start afresh.
void releaseHighlighting();
