// End to end: the install into a scratch root (DESTDIR), the installed
// commands and manual pages, and the Debian package.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run.h"

namespace {

// The build directory: where FOLIAN.EXE was built.
std::string buildDir() {
  std::string exe = folianExe();
  return exe.substr(0, exe.rfind('/'));
}

TEST(InstallEndToEnd, InstalledCommandsManualPagesAndReadme) {
  ScratchDir root;
  CommandResult install =
      runCommand("/usr/bin/env", {"cmake", "--install", buildDir(), "--prefix", "/usr/local"},
                 {.env = {"DESTDIR=" + root.path()}, .timeoutSeconds = 120});
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  const std::string bin = root.at("usr/local/bin/");
  for (const char* name : {"FOLIAN.EXE", "TYPSEL.EXE", "folian", "typsel"}) {
    EXPECT_TRUE(root.exists(std::string("usr/local/bin/") + name)) << name;
  }
  EXPECT_TRUE(root.exists("usr/local/share/doc/folian/README.md"));

  CommandResult help = runCommand(bin + "folian", {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: FOLIAN "), std::string::npos) << help.out;
  CommandResult version = runCommand(bin + "folian", {"--version"});
  EXPECT_EQ(version.out, "FOLIAN 3.00\n");

  ScratchDir work;
  work.write("notes.txt", "installed\n");
  CommandResult listing =
      runCommand(bin + "folian", {"/OOUT.PCL", "notes.txt"}, {.cwd = work.path()});
  EXPECT_EQ(listing.status, 0) << listing.out;
  EXPECT_NE(work.read("OUT.PCL").find("installed\r\n"), std::string::npos);

  // TYPSEL changes the installed FOLIAN.EXE, found beside itself.
  CommandResult typsel =
      runCommand(bin + "typsel", {"8U", "12", "10", "0", "3", "4101"}, {.cwd = work.path()});
  EXPECT_EQ(typsel.status, 0) << typsel.out;
  EXPECT_NE(typsel.out.find("Changes completed to " + bin + "FOLIAN.EXE"), std::string::npos)
      << typsel.out;
  CommandResult altFont =
      runCommand(bin + "folian", {"/A", "/OALT.PCL", "notes.txt"}, {.cwd = work.path()});
  EXPECT_NE(work.read("ALT.PCL").find("\x1b(8U\x1b(s12.00h10.00v"), std::string::npos);

  for (const char* page : {"folian.1", "typsel.1"}) {
    const std::string path = root.at(std::string("usr/local/share/man/man1/") + page);
    CommandResult groff = runCommand("/usr/bin/env", {"groff", "-ww", "-z", "-man", path});
    EXPECT_EQ(groff.status, 0) << page << groff.err;
    EXPECT_EQ(groff.err, "") << page;
    CommandResult man =
        runCommand("/usr/bin/env", {"man", "-l", path}, {.env = {"MANPAGER=cat", "MANWIDTH=80"}});
    EXPECT_EQ(man.status, 0) << page << man.err;
    EXPECT_NE(man.out.find("EXIT STATUS"), std::string::npos) << page;
  }
}

}  // namespace
