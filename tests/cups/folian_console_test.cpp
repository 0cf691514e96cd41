// The CUPS filter's reading of FOLIAN's console: which lines are FOLIAN's
// reasons for a failed job, which are warnings, and the text of a line as
// CUPS gets it.

#include <gtest/gtest.h>

#include <string>

#include "cups/cups.h"

namespace {

TEST(FolianConsoleTest, FolianMessagesAreErrorsOrWarnings) {
  struct Case {
    const char* line;
    ConsoleKind kind;
  } cases[] = {
      {"Option Value Out Of Range (/C)", ConsoleKind::Error},
      {"Unknown Option /Q", ConsoleKind::Error},
      {"Cannot Use Expand Tabs /E And Tab Set /T Together", ConsoleKind::Error},
      {"Cannot Open STDIN - Not Printed", ConsoleKind::Error},
      {"Header File C:\\TMP\\H.TXT Is Not A Regular File", ConsoleKind::Error},
      {"Option Values For Duplex /D And Binder /B Must Be The Same", ConsoleKind::Error},
      {"Error Writing Spool File C:\\TMP\\FLNTMP1A.FLN", ConsoleKind::Error},
      {"Error Copying STDIN", ConsoleKind::Error},
      {"Run Stopped By SIGTERM", ConsoleKind::Error},
      {"Unknown Highlighting Language klingon", ConsoleKind::Error},
      {"Ignoring Syntax Highlighting /Y Option", ConsoleKind::Warning},
      {"Ignoring Keep /K Option", ConsoleKind::Warning},
      {"Header File Longer Than 4000 Bytes - Rest Ignored", ConsoleKind::Warning},
      // The summary, the reports, the usage screen.
      {"FOLIAN Version 3.00  ", ConsoleKind::Debug},
      {"      Output To Standard Output", ConsoleKind::Debug},
      {"Printing STDIN", ConsoleKind::Debug},
      {"1 File Printed In 1 Column On 1 Sheet Of Paper", ConsoleKind::Debug},
      {"Press Any Key To Continue ", ConsoleKind::Debug},
      {"   /C#    columns of text per page; # = 1..5; default = 2.", ConsoleKind::Debug},
      {"", ConsoleKind::Debug},
  };
  for (const Case& c : cases) EXPECT_EQ(classifyConsoleLine(c.line), c.kind) << c.line;
}

TEST(FolianConsoleTest, MessageTextIsOneLineCutOnACharacter) {
  EXPECT_EQ(cupsMessageText("\b\b\b\b\b\bPg   3\r"), "Pg   3");
  EXPECT_EQ(cupsMessageText("a\nPAGE: 9 1"), "aPAGE: 9 1");
  EXPECT_EQ(cupsMessageText("abcdef", 4), "abcd");
  // "é" is two bytes: cut before it, never in it.
  EXPECT_EQ(cupsMessageText("abcé", 4), "abc");
  EXPECT_EQ(cupsMessageText("abé", 4), "abé");
  EXPECT_EQ(cupsMessageText("ab€x", 4), "ab");
}

}  // namespace
