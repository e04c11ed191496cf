// scripts/setup.sh: the play set and the test set. The script runs against
// stand-ins for id, dpkg-query and apt-get, so nothing is installed; the
// libraries the built game loads are traced to the package that owns them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kSetup = std::string(VELMORA_SOURCE_DIR) + "/scripts/setup.sh";

// The code stays -1 when the shell can't be started or a signal ended it, so a comparison with an
// expected exit code of 0, 1 or 2 fails in those cases.
struct TShellRun {
  int code = -1;
  std::string output;  // standard output and error together
};

TShellRun Shell(const std::string& command) {
  TShellRun run;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) run.output.append(buffer, n);
  // Reached only after the output has been read to its end, so the command can't block on a full
  // pipe while pclose waits for it.
  const int status = pclose(p);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Runs the script with the real PATH, not through FakeTools. A failing exit code marks the test as
// failed, but the words printed are still returned.
std::vector<std::string> PrintedSet(const std::string& set) {
  const TShellRun run = Shell("bash " + kSetup + " --print " + set);
  EXPECT_EQ(run.code, 0) << run.output;
  return Words(run.output);
}

// Puts exactly one space between words and none at the ends, so the result can be matched against
// a whole apt-get command line.
std::string Joined(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

bool HaveDebianTools() {
  return Shell("command -v dpkg-query && command -v dpkg && command -v apt-cache").code == 0;
}

// A directory of stand-ins: `id -u` prints FAKE_UID, dpkg-query knows no
// package as installed, apt-get writes its arguments to APT_LOG.
class FakeTools {
 public:
  FakeTools() {
    // mkdtemp replaces the X's in place, so this has to be a writable array.
    char dir[] = "/tmp/velmora-setup-XXXXXX";
    dir_ = mkdtemp(dir) ? dir : "";
    Write("id", "#!/bin/sh\necho \"$FAKE_UID\"\n");
    Write("dpkg-query", "#!/bin/sh\nexit 1\n");
    // Appending gives one line per call in the order of the calls, with the arguments joined by
    // single spaces.
    Write("apt-get", "#!/bin/sh\necho \"apt-get $*\" >>\"$APT_LOG\"\n");
  }
  ~FakeTools() {
    if (!dir_.empty()) Shell("rm -rf '" + dir_ + "'");
  }
  // The setup run as the given user id; *aptCalls gets what apt-get was asked.
  TShellRun Setup(const std::string& args, int uid, std::string* aptCalls) const {
    const std::string log = dir_ + "/apt.log";
    std::remove(log.c_str());
    TShellRun run = Shell("env PATH='" + dir_ + ":" + std::getenv("PATH") + "' FAKE_UID=" + std::to_string(uid) +
                   " APT_LOG='" + log + "' bash " + kSetup + " " + args);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    *aptCalls = text.str();
    return run;
  }

 private:
  void Write(const std::string& name, const std::string& body) {
    const std::string path = dir_ + "/" + name;
    // The temporary stream closes at the end of this statement, so the script is completely
    // written before it is made executable.
    std::ofstream(path) << body;
    chmod(path.c_str(), 0755);
  }
  std::string dir_;
};

TEST(SetupSets, EachSetPrintsWithoutInstallingAndTheyShareNothing) {
  const FakeTools tools;
  std::set<std::string> play, test;
  for (const char* set : {"play", "test"}) {
    std::string apt;
    // User id 0 is the case in which the script may install, so an empty apt log here shows that
    // --print itself holds it back.
    const TShellRun run = tools.Setup(std::string("--print ") + set, 0, &apt);
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(apt, "") << "--print " << set << " ran apt-get";
    for (const std::string& p : Words(run.output)) (set == std::string("play") ? play : test).insert(p);
  }
  for (const char* p : {"cmake", "pkg-config", "libsdl2-dev", "libpng-dev", "zlib1g-dev", "libvorbis-dev",
                        "libgl1-mesa-dev", "libgl1-mesa-dri", "libasound2-dev"}) {
    EXPECT_EQ(play.count(p), 1u) << p << " missing from the play set";
  }
  for (const char* p : {"libgtest-dev", "clang", "libclang-rt-dev", "xvfb", "xdotool", "imagemagick"}) {
    EXPECT_EQ(test.count(p), 1u) << p << " missing from the test set";
  }
  for (const std::string& p : test) EXPECT_EQ(play.count(p), 0u) << p << " is in both sets";
  // Nothing uses these.
  for (const char* p : {"libbenchmark-dev", "x11-apps", "googletest"}) {
    EXPECT_EQ(play.count(p) + test.count(p), 0u) << p;
  }

  std::string apt;
  // No argument, --print without a set, --print with an unknown set, and an unknown command: each
  // must give exit code 2 and leave apt-get alone.
  for (const char* bad : {"", "--print", "--print all", "everything"}) {
    EXPECT_EQ(tools.Setup(bad, 0, &apt).code, 2) << "'" << bad << "'";
    EXPECT_EQ(apt, "");
  }
}

TEST(SetupSets, AsRootEachCommandInstallsItsSetAfterAnUpdateOtherwiseItSaysWhatToRun) {
  const FakeTools tools;
  const std::vector<std::string> play = PrintedSet("play"), test = PrintedSet("test");
  std::vector<std::string> both = play;
  // The test command installs the play packages followed by the test packages. The order counts,
  // because the install line is compared as text.
  both.insert(both.end(), test.begin(), test.end());
  const struct {
    const char* set;
    std::vector<std::string> packages;
  } cases[] = {{"play", play}, {"test", both}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    const std::string install = "apt-get install -y -q --no-install-recommends " + Joined(c.packages);
    std::string apt;
    TShellRun run = tools.Setup(c.set, 0, &apt);
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(apt, "apt-get update -q\n" + install + "\n");

    run = tools.Setup(c.set, 1000, &apt);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(apt, "") << "apt-get ran without root";
    const size_t update = run.output.find("sudo apt-get update\n");
    const size_t command = run.output.find("sudo apt-get install --no-install-recommends " + Joined(c.packages) + "\n");
    // Both have to be found before their positions are compared: npos is the largest size_t, so a
    // missing install line would otherwise pass as coming after the update.
    ASSERT_NE(update, std::string::npos) << run.output;
    ASSERT_NE(command, std::string::npos) << run.output;
    EXPECT_LT(update, command) << run.output;
  }
}

// Packages the play set installs, with everything they pull in (as
// installed here).
std::set<std::string> PlayClosure() {
  const TShellRun run = Shell("apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts "
                       "--no-breaks --no-replaces --no-enhances " +
                       Joined(PrintedSet("play")));
  std::set<std::string> names;
  std::istringstream in(run.output);
  for (std::string line; std::getline(in, line);) {
    // apt-cache prints each package at the start of a line, its dependencies indented below it,
    // and virtual packages in angle brackets. Only the real package names are kept.
    if (!line.empty() && line[0] != ' ' && line[0] != '<') names.insert(line);
  }
  return names;
}

// The packages that own the given files (a path no package owns is left out),
// asked of dpkg once. Merged /usr: a library found under /lib may be
// registered under /usr/lib or the other way round, so both are asked.
std::map<std::string, std::string> Owners(const std::vector<std::string>& paths) {
  std::map<std::string, std::vector<std::string>> candidates;
  std::string command = "dpkg -S";
  for (const std::string& path : paths) {
    std::vector<std::string>& c = candidates[path];
    c.push_back(path);
    // "/usr/lib/libfoo.so.1" also gives "/lib/libfoo.so.1", and "/lib/libfoo.so.1" gives
    // "/usr/lib/libfoo.so.1".
    c.push_back(path.rfind("/usr/", 0) == 0 ? path.substr(4) : "/usr" + path);
    // Follows symbolic links, since the package may own only the file they lead to. realpath
    // allocates the result, so it is freed once copied.
    if (char* real = realpath(path.c_str(), nullptr)) {
      c.push_back(real);
      free(real);
    }
    for (const std::string& p : c) command += " '" + p + "'";
  }
  // "libfoo1:amd64: /usr/lib/x86_64-linux-gnu/libfoo.so.1"
  std::map<std::string, std::string> byFile;
  // The exit code is ignored because dpkg -S reports failure as soon as one path has no owner,
  // which is expected with several spellings of each path.
  std::istringstream in(Shell(command).output);
  for (std::string line; std::getline(in, line);) {
    const size_t split = line.find(": /");
    if (split == std::string::npos) continue;
    const std::string owner = line.substr(0, split);
    // For "libfoo1:amd64: /usr/lib/libfoo.so.1" the split is at 13, so the path starts at 15 and
    // the owner "libfoo1:amd64" is cut to "libfoo1". With several owners, "a, b", the first is
    // taken. A separator that is absent gives npos and loses the min.
    byFile[line.substr(split + 2)] = owner.substr(0, std::min(owner.find(':'), owner.find(',')));
  }
  std::map<std::string, std::string> owners;
  for (const auto& [path, asked] : candidates) {
    // The first spelling with an owner wins, and the result is filed under the path the caller
    // passed.
    for (const std::string& p : asked) {
      if (byFile.count(p)) {
        owners[path] = byFile[p];
        break;
      }
    }
  }
  return owners;
}

TEST(SetupSets, EveryLibraryTheGameLoadsComesFromThePlaySetOrTheBaseSystem) {
  if (!HaveDebianTools()) GTEST_SKIP() << "not a Debian system";
  const std::set<std::string> closure = PlayClosure();
  // Stops here if apt-cache gave next to nothing, since each later check relies on this set.
  ASSERT_GT(closure.size(), 10u);
  for (const std::string& p : PrintedSet("play")) EXPECT_EQ(closure.count(p), 1u) << p << " is not installed";

  const TShellRun ldd = Shell(std::string("ldd '") + VELMORA_EXE + "'");
  ASSERT_EQ(ldd.code, 0) << ldd.output;
  std::vector<std::string> libraries;
  std::istringstream in(ldd.output);
  for (std::string line; std::getline(in, line);) {
    // "libfoo.so.1 => /path/libfoo.so.1 (0x...)" or "/lib64/ld-linux-x86-64.so.2 (0x...)"
    const std::vector<std::string> w = Words(line);
    EXPECT_EQ(line.find("not found"), std::string::npos) << line;
    if (w.size() >= 3 && w[1] == "=>" && w[2][0] == '/') libraries.push_back(w[2]);
    // The loader's line has a path but no arrow. The kernel's "linux-vdso.so.1 (0x...)" also has
    // two words, but no leading slash, so it is left out: no file stands behind it.
    if (w.size() == 2 && w[0][0] == '/') libraries.push_back(w[0]);
  }
  EXPECT_GT(libraries.size(), 3u) << ldd.output;
  const std::map<std::string, std::string> owners = Owners(libraries);
  for (const std::string& path : libraries) {
    const auto owner = owners.find(path);
    ASSERT_NE(owner, owners.end()) << path << " belongs to no package";
    if (closure.count(owner->second)) continue;
    // The single quotes keep the shell from expanding ${Essential} and ${Priority}. "yes required"
    // and "no required" count as the base system, "no optional" does not.
    const TShellRun status = Shell("dpkg-query -W -f='${Essential} ${Priority}' " + owner->second);
    const bool base = status.output.rfind("yes", 0) == 0 || status.output.find("required") != std::string::npos;
    EXPECT_TRUE(base) << path << " comes from " << owner->second << " (" << status.output
                      << "), which the play set does not pull in";
  }
}

TEST(SetupSets, ThePlaySetPullsInNoneOfTheTestTools) {
  if (!HaveDebianTools()) GTEST_SKIP() << "not a Debian system";
  const std::set<std::string> closure = PlayClosure();
  // SDL2's own headers depend on the XFixes headers, which the end-to-end
  // harness uses directly too.
  const std::set<std::string> sharedHeaders = {"libxfixes-dev"};
  for (const std::string& p : PrintedSet("test")) {
    if (sharedHeaders.count(p)) continue;
    EXPECT_EQ(closure.count(p), 0u) << p << " comes with the play set";
  }
  // The loop above checks only names that the test set prints, so these related packages are
  // checked by name.
  for (const char* p : {"googletest", "clang-14", "libllvm14", "libclang-rt-14-dev"}) {
    EXPECT_EQ(closure.count(p), 0u) << p << " comes with the play set";
  }
}

}  // namespace
