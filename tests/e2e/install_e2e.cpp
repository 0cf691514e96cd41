// End to end: the install into a scratch root (DESTDIR), the installed
// commands and manual pages, and the Debian package.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/run.h"

namespace {

// The build directory: where FOLIAN.EXE was built.
std::string buildDir() {
  // The directory part of the FOLIAN.EXE path: everything before the last slash, so
  // "/x/build/FOLIAN.EXE" gives "/x/build", which is also where cmake --install and cpack look for
  // their configuration.
  std::string exe = folianExe();
  return exe.substr(0, exe.rfind('/'));
}

// Installs the build tree into a scratch root and then runs the installed programs from there, so
// each check depends on files placed by the install rules rather than on the build tree.
TEST(InstallEndToEnd, InstalledCommandsManualPagesAndReadme) {
  ScratchDir root;
  // DESTDIR is put in front of every installed path, so "--prefix /usr/local" lands under
  // root.path() + "/usr/local" and nothing outside the scratch root is touched.
  CommandResult install =
      runCommand("/usr/bin/env", {"cmake", "--install", buildDir(), "--prefix", "/usr/local"},
                 {.env = {"DESTDIR=" + root.path()}, .timeoutSeconds = 120});
  // Fatal, because every later check reads or runs files the install is expected to have made.
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  const std::string bin = root.at("usr/local/bin/");
  // Both spellings are installed: the upper-case DOS name and the lower-case Linux command names.
  for (const char* name : {"FOLIAN.EXE", "TYPSEL.EXE", "folian", "typsel", "pcl2pdf"}) {
    EXPECT_TRUE(root.exists(std::string("usr/local/bin/") + name)) << name;
  }
  for (const char* doc : {"README.md", "copyright", "changelog.gz"}) {
    EXPECT_TRUE(root.exists(std::string("usr/local/share/doc/folian/") + doc)) << doc;
  }
  // The CUPS pieces go under the same prefix: two filters, their two PPD files and the MIME
  // conversion rules.
  for (const char* file : {"lib/cups/filter/texttofolian", "lib/cups/filter/texttofolianpdf",
                           "share/ppd/folian/folian.ppd", "share/ppd/folian/folian-pdf.ppd",
                           "share/cups/mime/folian.convs"}) {
    EXPECT_TRUE(root.exists(std::string("usr/local/") + file)) << file;
  }

  // The same program: the Linux command under its lower-case name, the
  // DOS program under its own.
  CommandResult help = runCommand(bin + "folian", {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: folian [OPTION]..."), std::string::npos) << help.out;
  CommandResult dosHelp = runCommand(bin + "FOLIAN.EXE", {"--help"});
  EXPECT_NE(dosHelp.out.find("Usage: FOLIAN "), std::string::npos) << dosHelp.out;
  CommandResult version = runCommand(bin + "folian", {"--version"});
  // An exact match, trailing newline included, so any extra output from --version fails the test.
  EXPECT_EQ(version.out, "folian 3.00\n");

  // A separate working directory, so the relative /O output and the input file sit there and not
  // in the install root.
  ScratchDir work;
  work.write("notes.txt", "installed\n");
  CommandResult listing =
      runCommand(bin + "folian", {"/OOUT.PCL", "notes.txt"}, {.cwd = work.path()});
  EXPECT_EQ(listing.status, 0) << listing.out;
  // The newline in the input comes out as a carriage return and line feed: "installed\n" is found
  // as "installed\r\n".
  EXPECT_NE(work.read("OUT.PCL").find("installed\r\n"), std::string::npos);

  // The highlighting module is found where it was installed.
  work.write("main.c", "int main(void) { return 0; }\n");
  CommandResult highlighted =
      runCommand(bin + "folian", {"/Y", "/OHIGH.PCL", "main.c"}, {.cwd = work.path()});
  EXPECT_EQ(highlighted.status, 0) << highlighted.out << highlighted.err;
  // These escape bytes directly before "int" appear only when the C keyword was highlighted, which
  // in turn needs the installed highlighting module to have been found.
  EXPECT_NE(work.read("HIGH.PCL").find("\x1b(s3b0Sint"), std::string::npos)
      << highlighted.out << highlighted.err;

  // TYPSEL changes the installed FOLIAN.EXE, found beside itself.
  CommandResult typsel =
      runCommand(bin + "typsel", {"8U", "12", "10", "0", "3", "4101"}, {.cwd = work.path()});
  // typsel runs from the work directory, so finding FOLIAN.EXE depends on typsel's own location;
  // the message names the full path under bin.
  EXPECT_EQ(typsel.status, 0) << typsel.out;
  EXPECT_NE(typsel.out.find("Changes completed to " + bin + "FOLIAN.EXE"), std::string::npos)
      << typsel.out;
  CommandResult altFont =
      runCommand(bin + "folian", {"/A", "/OALT.PCL", "notes.txt"}, {.cwd = work.path()});
  // The /A output carries the values given to typsel: "8U", then "12" and "10" written as 12.00h
  // and 10.00v, which shows the installed FOLIAN.EXE was changed in place.
  EXPECT_NE(work.read("ALT.PCL").find("\x1b(8U\x1b(s12.00h10.00v"), std::string::npos);

  // Every installed manual page, the DOS name included, is checked with groff and with man.
  for (const char* page : {"folian.1.gz", "typsel.1.gz", "pcl2pdf.1.gz", "FOLIAN.EXE.1.gz"}) {
    const std::string path = root.at(std::string("usr/local/share/man/man1/") + page);
    // The page path is passed as "$0" of the inline script, so it is never pasted into the script
    // text; -ww turns on warnings and -z drops the formatted output, so any warning shows only on
    // standard error, which must stay empty.
    CommandResult groff =
        runCommand("/bin/sh", {"-c", "gzip -dc \"$0\" | groff -ww -z -man", path});
    EXPECT_EQ(groff.status, 0) << page << groff.err;
    EXPECT_EQ(groff.err, "") << page;
    CommandResult man =
        runCommand("/usr/bin/env", {"man", "-l", path}, {.env = {"MANPAGER=cat", "MANWIDTH=80"}});
    EXPECT_EQ(man.status, 0) << page << man.err;
    EXPECT_NE(man.out.find("EXIT STATUS"), std::string::npos) << page;
  }
}

// Builds the .deb from the build directory's CPack configuration into a scratch directory;
// packaging gets a 240-second limit.
TEST(InstallEndToEnd, DebianPackage) {
  ScratchDir out;
  CommandResult pack = runCommand(
      "/usr/bin/env",
      {"cpack", "-G", "DEB", "--config", buildDir() + "/CPackConfig.cmake", "-B", out.path()},
      {.timeoutSeconds = 240});
  ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
  // The file name follows package name, version and architecture; at() only joins the path, and
  // the next line checks that the file exists.
  const std::string deb = out.at("folian_3.0.0_amd64.deb");
  ASSERT_TRUE(out.exists("folian_3.0.0_amd64.deb")) << pack.out;
  // dpkg-deb -f prints the package's control fields, searched line by line below for name, version
  // and each required dependency.
  CommandResult control = runCommand("/usr/bin/env", {"dpkg-deb", "-f", deb});
  EXPECT_NE(control.out.find("Package: folian\n"), std::string::npos) << control.out;
  EXPECT_NE(control.out.find("Version: 3.0.0\n"), std::string::npos) << control.out;
  EXPECT_NE(control.out.find("Depends: "), std::string::npos) << control.out;
  EXPECT_NE(control.out.find("libc6"), std::string::npos) << control.out;
  EXPECT_NE(control.out.find("libcairo2"), std::string::npos) << control.out;
  EXPECT_NE(control.out.find("fonts-urw-base35"), std::string::npos) << control.out;
  EXPECT_NE(control.out.find("libkf5syntaxhighlighting5"), std::string::npos) << control.out;

  ScratchDir root;
  // dpkg -x unpacks the files without installing them, so the programs live under root/usr/bin
  // instead of /usr/bin.
  CommandResult unpack = runCommand("/usr/bin/env", {"dpkg", "-x", deb, root.path()});
  ASSERT_EQ(unpack.status, 0) << unpack.err;
  for (const char* file :
       {"usr/bin/FOLIAN.EXE", "usr/bin/folian", "usr/bin/typsel", "usr/bin/pcl2pdf",
        "usr/share/man/man1/folian.1.gz", "usr/share/man/man1/typsel.1.gz",
        "usr/share/man/man1/pcl2pdf.1.gz", "usr/share/doc/folian/README.md",
        "usr/lib/cups/filter/texttofolian", "usr/share/ppd/folian/folian.ppd"}) {
    EXPECT_TRUE(root.exists(file)) << file;
  }
  // Run from the unpacked tree, so version, listing and highlighting all have to work away from
  // the paths the package names.
  CommandResult version = runCommand(root.at("usr/bin/folian"), {"--version"});
  EXPECT_EQ(version.out, "folian 3.00\n");
  ScratchDir work;
  work.write("a.txt", "from the package\n");
  CommandResult listing =
      runCommand(root.at("usr/bin/folian"), {"/OOUT.PCL", "a.txt"}, {.cwd = work.path()});
  EXPECT_EQ(listing.status, 0) << listing.out;
  EXPECT_NE(work.read("OUT.PCL").find("from the package"), std::string::npos);
  work.write("main.c", "int main(void) { return 0; }\n");
  CommandResult highlighted =
      runCommand(root.at("usr/bin/folian"), {"/Y", "/OHIGH.PCL", "main.c"}, {.cwd = work.path()});
  EXPECT_EQ(highlighted.status, 0) << highlighted.out << highlighted.err;
  EXPECT_NE(work.read("HIGH.PCL").find("\x1b(s3b0Sint"), std::string::npos)
      << highlighted.out << highlighted.err;

  // The package's filter runs the package's FOLIAN.EXE, wherever it lies.
  CommandResult filter = runCommand(root.at("usr/lib/cups/filter/texttofolian"),
                                    {"1", "me", "a", "1", "", work.at("a.txt")},
                                    {.env = {"PPD=" + root.at("usr/share/ppd/folian/folian.ppd")}});
  // The filter gets the CUPS arguments (job, user, title, copies, options, file) and PPD pointing
  // at the unpacked PPD; its listing must appear on standard output.
  EXPECT_EQ(filter.status, 0) << filter.err;
  EXPECT_NE(filter.out.find("from the package"), std::string::npos) << filter.err;

  // Debian's rules: binaries stripped, manual pages and changelog
  // compressed, a copyright file; lintian finds no error.
  if (access("/usr/bin/lintian", X_OK) != 0) GTEST_SKIP() << "lintian is not installed";
  // Reached only when lintian is executable; otherwise the test is skipped after all other checks
  // have passed. "--fail-on error" makes the status nonzero for errors only, and a display limit
  // of 0 shows every tag.
  CommandResult lintian =
      runCommand("/usr/bin/lintian", {"--fail-on", "error", "--tag-display-limit", "0", deb},
                 {.timeoutSeconds = 240});
  EXPECT_EQ(lintian.status, 0) << lintian.out << lintian.err;
  EXPECT_EQ(lintian.out.find("E: "), std::string::npos) << lintian.out;
}

}  // namespace
