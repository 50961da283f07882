// A path pasted at a terminal's shell prompt must read back as exactly one word equal to the
// path and run nothing of it. Checked against the real shells on this machine: each quoted
// hostile name is handed to `printf '<%s>'` through `sh -c`, and any expansion, word split or
// command it smuggled in would show in the output or leave a marker file behind.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/paste_policy.h"

extern char** environ;

namespace moxel {
namespace {

namespace fs = std::filesystem;

struct ShellResult {
  std::string output;  // standard output and standard error together
  int exitStatus = -1;
};

std::optional<ShellResult> runShell(const std::string& shell, const std::string& script,
                                    const std::vector<std::string>& environment) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);

  std::vector<std::string> args{shell, "-c", script};
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = environment;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, shell.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (spawned != 0) {
    close(pipeEnds[0]);
    return std::nullopt;
  }
  ShellResult result;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeEnds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string visible(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

class ShellQuotedInRealShell : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (!fs::exists(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    std::string pattern = (fs::temp_directory_path() / "moxel-shell-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // Files for a stray glob to expand to.
    std::ofstream(dir_ / "a.png").put('x');
    std::ofstream(dir_ / "b.png").put('x');
    marker_ = (dir_ / "ran").string();
    const char* path = std::getenv("PATH");
    environment_ = {"HOME=" + dir_.string(), "PATH=" + std::string(path ? path : "/usr/bin:/bin"),
                    "LC_ALL=C.UTF-8", "MARK=" + marker_};
  }
  void TearDown() override {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }

  // Checks that the quoted path reads back as one word equal to the path and ran nothing.
  void expectReadsBack(const std::string& path) {
    const std::string quoted = PastePolicy::shellQuoted(path);
    ASSERT_FALSE(quoted.empty());
    EXPECT_EQ(quoted.back(), ' ');
    EXPECT_NE(quoted[quoted.size() - 2], ' ') << "one space only: " << visible(quoted);
    // Raw control bytes would act on the terminal's line editor even inside quotes.
    for (unsigned char c : quoted) {
      EXPECT_FALSE((c < 0x20 && c != '\n') || c == 0x7F) << visible(quoted);
    }

    const auto result = runShell(GetParam(), "printf '<%s>' " + quoted, environment_);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exitStatus, 0) << visible(quoted);
    EXPECT_EQ(result->output, "<" + path + ">")
        << "path " << visible(path) << "\nquoted " << visible(quoted) << "\nread back "
        << visible(result->output);
    EXPECT_FALSE(fs::exists(marker_)) << "ran something: " << visible(quoted);
    fs::remove(marker_);
  }

  fs::path dir_;
  std::string marker_;
  std::vector<std::string> environment_;
};

TEST_P(ShellQuotedInRealShell, HostileNamesReadBackAsOneWord) {
  const std::string m = marker_;
  const std::vector<std::string> names = {
      "/Users/me/Pictures/Moxel Dazuvu/Screenshot 2026-01-02 at 10.11.12.png",
      "/plain/path-1.2_3+4,5:6@7.png",
      "it's",
      "'",
      "''",
      "a'\\''b",
      "say \"hi\"",
      "$(touch " + m + ")",
      "`touch " + m + "`",
      "a; touch " + m,
      "a && touch " + m,
      "a | touch " + m,
      "a > " + m,
      "a\ntouch " + m + "\n",
      "a\rtouch " + m,
      "$MARK",
      "${MARK}",
      "$((1+1))",
      dir_.string() + "/*",
      dir_.string() + "/?.png",
      dir_.string() + "/[ab].png",
      "{a,b}",
      "-rf",
      "--help",
      "~",
      "~/x",
      "~root",
      "a\tb",
      "tab\t",
      "trailing newline\n",
      "\n",
      "\n\n",
      "bell\a, backspace\b, escape\x1b, delete\x7f",
      "\x1b[201~\x15touch " + m + "\r",
      "\x03\x04\x1a",
      "caf\xc3\xa9 \xe6\xbc\xa2\xe5\xad\x97 \xf0\x9f\x99\x82",
      "c1 csi \xc2\x9b and nel \xc2\x85",
      "broken \xff\xfe \xc3 utf-8 \xed\xa0\x80",
      "\\",
      "\\n",
      "!!",
      "!$",
      "#not a comment",
      "a#b",
      "%1",
      "=ls",
      "a=b",
      "^x^y",
      "",
      " ",
      "  leading and trailing  ",
  };
  for (const auto& name : names) expectReadsBack(name);
}

TEST_P(ShellQuotedInRealShell, RandomBytesReadBack) {
  std::mt19937 random(20260102);
  std::uniform_int_distribution<int> length(0, 12);
  std::uniform_int_distribution<int> byte(1, 255);  // a path never holds a zero byte
  std::vector<std::string> names(80);
  for (auto& name : names) {
    for (int n = length(random); n > 0; --n) name += static_cast<char>(byte(random));
  }
  // One shell reads them all, each printed with a zero byte after it.
  std::string script;
  for (const auto& name : names)
    script += "printf '%s\\0' " + PastePolicy::shellQuoted(name) + "\n";
  const auto result = runShell(GetParam(), script, environment_);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->exitStatus, 0);
  std::vector<std::string> readBack;
  std::string_view rest = result->output;
  for (std::size_t end; (end = rest.find('\0')) != std::string_view::npos;) {
    readBack.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  ASSERT_EQ(readBack.size(), names.size()) << visible(result->output);
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(readBack[i], names[i])
        << "path " << visible(names[i]) << "\nquoted "
        << visible(PastePolicy::shellQuoted(names[i])) << "\nread back " << visible(readBack[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellQuotedInRealShell,
                         ::testing::Values("/bin/sh", "/bin/bash", "/bin/zsh"),
                         [](const auto& row) { return fs::path(row.param).filename().string(); });

}  // namespace
}  // namespace moxel
