// End to end: the typsel command's per-user alternate font, read back by
// the folian command (FOLIAN.EXE through a link named folian), and its
// refusal to rewrite a FOLIAN.EXE that a package owns or the user may not
// write. FOLIAN.EXE and TYPSEL.EXE under their own names keep to the
// record.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/pcl_expect.h"
#include "support/run.h"

namespace {

namespace fs = std::filesystem;

// The font every test chooses, as TYPSEL takes it and as it writes it.
const std::vector<std::string> kChoice = {"277", "10", "12", "0", "3", "4101"};
const AltFontValues kChoiceInRecord = {"277", "10.00", "12.00", "0", "3", "4101"};

class UserFontEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // The commands, as links in a directory of their own (no FOLIAN.EXE
    // beside typsel); the listing and a FOLIAN.EXE copy in the work
    // directory.
    fs::create_symlink(typselExe(), bin_.at("typsel"));
    fs::create_symlink(folianExe(), bin_.at("folian"));
    work_.write("LISTING.TXT", "caf\xc3\xa9 au lait\nsecond line\n");
    config_ = home_.at("config");
  }

  // Runs a program of the build in the work directory with the user's
  // settings under `config_`.
  CommandResult run(const std::string& program, const std::vector<std::string>& args,
                    const std::string& input = "", std::vector<std::string> env = {}) {
    env.push_back("XDG_CONFIG_HOME=" + config_);
    env.push_back("HOME=" + home_.path());
    return runCommand(program, args,
                      {.cwd = work_.path(),
                       .env = env,
                       .input = input,
                       .hasInput = !input.empty(),
                       .timeoutSeconds = 20});
  }

  // The PCL of `program` /A printing the listing.
  std::string printWithAltFont(const std::string& program, const std::string& out) {
    CommandResult r = run(program, {"/A", "/O" + out, "LISTING.TXT"});
    EXPECT_EQ(r.status, 0) << program << r.out << r.err;
    return work_.read(out);
  }

  std::string userFile() const { return config_ + "/folian/altfont"; }

  ScratchDir bin_;
  ScratchDir work_;
  ScratchDir home_;
  std::string config_;
};

TEST_F(UserFontEndToEnd, TypselUserIsReadBackByFolianSlashA) {
  CommandResult r = run(bin_.at("typsel"), [] {
    std::vector<std::string> a = {"--user"};
    a.insert(a.end(), kChoice.begin(), kChoice.end());
    return a;
  }());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\nChanges completed to " + userFile() + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(readFile(userFile()),
            "# The alternate font of folian /A, written by typsel --user.\n"
            "symbol-set 277\npitch 10.00\npoint 12.00\nstyle 0\nstroke-weight 3\n"
            "typeface 4101\n");
  struct stat st;
  ASSERT_EQ(stat((config_ + "/folian").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // folian /A prints exactly what a FOLIAN.EXE whose record TYPSEL set to
  // the same font prints.
  const std::string patched = folianWithAltFont(work_, kChoiceInRecord);
  ASSERT_FALSE(patched.empty());
  const std::string byUser = printWithAltFont(bin_.at("folian"), "USER.PCL");
  const std::string byRecord = printWithAltFont(patched, "RECORD.PCL");
  EXPECT_NE(byUser.find("\x1b(8U"), std::string::npos) << showPcl(byUser.substr(0, 200));
  EXPECT_TRUE(byUser == byRecord) << showPcl(byUser.substr(0, 300)) << "\n"
                                  << showPcl(byRecord.substr(0, 300));

  // FOLIAN.EXE under its own name never reads the user's file.
  const std::string delivered = printWithAltFont(folianExe(), "EXE.PCL");
  EXPECT_NE(delivered.find("\x1b(10U"), std::string::npos) << showPcl(delivered.substr(0, 200));
  // Without /A the folian command prints its built-in font as before.
  EXPECT_EQ(run(bin_.at("folian"), {"/OPLAIN.PCL", "LISTING.TXT"}).status, 0);
  EXPECT_EQ(run(folianExe(), {"/OPLAINEXE.PCL", "LISTING.TXT"}).status, 0);
  EXPECT_FALSE(work_.read("PLAIN.PCL").empty());
  EXPECT_TRUE(work_.read("PLAIN.PCL") == work_.read("PLAINEXE.PCL"));
}

TEST_F(UserFontEndToEnd, DialogueStartsFromTheRecordThenFromTheUsersFile) {
  // FOLIAN.EXE in the work directory holds 8U at 10 pitch: the first
  // choice starts there and changes only the point size.
  const std::string patched = folianWithAltFont(work_, kChoiceInRecord);
  ASSERT_FALSE(patched.empty());
  fs::rename(patched, work_.at("FOLIAN.EXE"));
  const std::string record = work_.read("FOLIAN.EXE");
  CommandResult first = run(bin_.at("typsel"), {"--user"}, "\n\n9\n\n\n\ny\n");
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_NE(first.out.find("symbol set     277 (8U)\npitch          10.00\n"), std::string::npos)
      << first.out;
  EXPECT_NE(readFile(userFile()).find("point 9.00\n"), std::string::npos) << readFile(userFile());
  EXPECT_NE(readFile(userFile()).find("symbol-set 277\n"), std::string::npos);
  // The next dialogue shows the user's choice; nothing entered, nothing
  // changed.
  CommandResult second = run(bin_.at("typsel"), {"--user"}, "\n\n\n\n\n\n");
  EXPECT_EQ(second.status, 0) << second.out;
  EXPECT_NE(second.out.find("point          9.00\n"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("\nNo changes made to " + userFile() + "\n"), std::string::npos)
      << second.out;
  // The executable itself was not changed.
  EXPECT_TRUE(work_.read("FOLIAN.EXE") == record);
}

TEST_F(UserFontEndToEnd, SettingsDirectoryComesFromXdgConfigHomeElseHome) {
  // An XDG_CONFIG_HOME that is not an absolute path is ignored, as the
  // base directory rules say: ~/.config is used.
  std::vector<std::string> args = {"--user"};
  args.insert(args.end(), kChoice.begin(), kChoice.end());
  CommandResult r = runCommand(
      bin_.at("typsel"), args,
      {.cwd = work_.path(), .env = {"HOME=" + home_.path(), "XDG_CONFIG_HOME=relative/dir"}});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(home_.exists(".config/folian/altfont"));
  EXPECT_FALSE(work_.exists("relative/dir/folian/altfont"));
}

TEST_F(UserFontEndToEnd, UnusableUserFilesLeaveTheRecordsFont) {
  const std::string expected = printWithAltFont(folianExe(), "EXE.PCL");
  ASSERT_FALSE(expected.empty());
  const std::string files[] = {
      "pitch 10.00\nsize 12\n",       // an unknown name
      "pitch 123456\n",               // longer than its slot
      "symbol-set 8U\n",              // not a number
      std::string(5000, '#') + "\n",  // too long a file
  };
  fs::create_directories(config_ + "/folian");
  for (const std::string& text : files) {
    std::FILE* f = std::fopen(userFile().c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    EXPECT_TRUE(printWithAltFont(bin_.at("folian"), "USER.PCL") == expected) << text.substr(0, 40);
  }
  // A FIFO in the file's place is not waited on.
  fs::remove(userFile());
  ASSERT_EQ(mkfifo(userFile().c_str(), 0600), 0);
  EXPECT_TRUE(printWithAltFont(bin_.at("folian"), "FIFO.PCL") == expected);
  // A file naming only some values keeps the record's others.
  fs::remove(userFile());
  std::FILE* f = std::fopen(userFile().c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("# only the pitch\n\n  pitch   12.00  \n", f);
  std::fclose(f);
  const std::string pitched = printWithAltFont(bin_.at("folian"), "PITCH.PCL");
  EXPECT_NE(pitched.find("\x1b(10U\x1b(s12.00h8.50v"), std::string::npos)
      << showPcl(pitched.substr(0, 200));
}

TEST_F(UserFontEndToEnd, APlantedLinkIsReplacedNotFollowed) {
  // A link in the file's place pointing at another file: typsel --user
  // replaces the link with its own file and leaves the target alone.
  fs::create_directories(config_ + "/folian");
  work_.write("victim.txt", "precious\n");
  fs::create_symlink(work_.at("victim.txt"), userFile());
  std::vector<std::string> args = {"--user"};
  args.insert(args.end(), kChoice.begin(), kChoice.end());
  CommandResult r = run(bin_.at("typsel"), args);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(work_.read("victim.txt"), "precious\n");
  EXPECT_FALSE(fs::is_symlink(userFile()));
  EXPECT_NE(readFile(userFile()).find("symbol-set 277"), std::string::npos);
  // No temporary file is left behind.
  int entries = 0;
  for (const auto& e : fs::directory_iterator(config_ + "/folian")) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST_F(UserFontEndToEnd, AnotherUsersSettingsDirectoryIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the directory to another user";
  // The settings directory is a link owned by another user, pointing at a
  // directory of theirs: nothing is written through it.
  fs::create_directories(home_.at("theirs"));
  ASSERT_EQ(chown(home_.at("theirs").c_str(), 65534, 65534), 0);
  fs::create_directories(config_);
  fs::create_symlink(home_.at("theirs"), config_ + "/folian");
  ASSERT_EQ(lchown((config_ + "/folian").c_str(), 65534, 65534), 0);
  std::vector<std::string> args = {"--user"};
  args.insert(args.end(), kChoice.begin(), kChoice.end());
  CommandResult r = run(bin_.at("typsel"), args);
  EXPECT_EQ(r.status, 3) << r.out << r.err;
  EXPECT_NE(r.out.find("Error writing " + config_ + "/folian"), std::string::npos) << r.out;
  EXPECT_FALSE(home_.exists("theirs/altfont"));
}

// A dpkg database of one package, "folian", that owns `path`.
std::string fakeDpkgDatabase(const ScratchDir& dir, const std::string& path) {
  const std::string admin = dir.at("dpkg");
  dir.write("dpkg/status",
            "Package: folian\nStatus: install ok installed\nPriority: optional\n"
            "Section: text\nMaintainer: FOLIAN developers <folian@localhost>\n"
            "Architecture: all\nVersion: 3.0.0\nDescription: test\n\n");
  dir.write("dpkg/info/folian.list", "/.\n" + path + "\n");
  fs::create_directories(admin + "/updates");
  fs::create_directories(admin + "/triggers");
  return admin;
}

TEST_F(UserFontEndToEnd, TypselLeavesAPackagedExecutableAloneAndPointsToUser) {
  if (std::system("command -v dpkg-query >/dev/null 2>&1") != 0) GTEST_SKIP() << "no dpkg-query";
  work_.write("FOLIAN.EXE", readFile(folianExe()));
  const std::string exe = work_.at("FOLIAN.EXE");
  const std::string before = readFile(exe);
  const std::string admin = fakeDpkgDatabase(home_, fs::canonical(exe).string());
  CommandResult r = run(bin_.at("typsel"), kChoice, "", {"DPKG_ADMINDIR=" + admin});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("belongs to the package folian"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("'typsel --user'"), std::string::npos) << r.err;
  EXPECT_TRUE(readFile(exe) == before);
  // TYPSEL.EXE, the DOS program, rewrites it as it always has.
  CommandResult dos = run(typselExe(), kChoice, "", {"DPKG_ADMINDIR=" + admin});
  EXPECT_EQ(dos.status, 0) << dos.out;
  EXPECT_FALSE(readFile(exe) == before);
  // A FOLIAN.EXE no package owns is rewritten by the command too.
  work_.write("FOLIAN.EXE", before);
  CommandResult free = run(bin_.at("typsel"), kChoice, "", {"DPKG_ADMINDIR=" + home_.at("none")});
  EXPECT_EQ(free.status, 0) << free.out << free.err;
  EXPECT_FALSE(readFile(exe) == before);
}

TEST_F(UserFontEndToEnd, TypselLeavesAnExecutableTheUserMayNotWriteAlone) {
  work_.write("FOLIAN.EXE", readFile(folianExe()));
  const std::string exe = work_.at("FOLIAN.EXE");
  const std::string before = readFile(exe);
  CommandResult r;
  if (geteuid() == 0) {
    // As root every file is writable: run as nobody, who may read the
    // directories and the executable but not write it.
    for (const std::string& d : {bin_.path(), work_.path(), home_.path()}) {
      fs::permissions(d, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    }
    fs::permissions(exe, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    std::vector<std::string> args = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                     bin_.at("typsel")};
    args.insert(args.end(), kChoice.begin(), kChoice.end());
    r = run("/usr/bin/setpriv", args);
    if (r.status == 127 || r.err.find("setpriv") != std::string::npos) {
      GTEST_SKIP() << "setpriv cannot change the user here: " << r.err;
    }
  } else {
    fs::permissions(exe, fs::perms::owner_read);
    r = run(bin_.at("typsel"), kChoice);
  }
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("FOLIAN.EXE: you may not change it"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("'typsel --user'"), std::string::npos) << r.err;
  EXPECT_TRUE(readFile(exe) == before);
}

}  // namespace
