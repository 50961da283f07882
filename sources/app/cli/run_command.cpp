// Reading the command line and the scenario file. Whatever comes from the user's file reaches
// the terminal escaped and bounded: a file with a million bad lines is told in its first
// hundred mistakes, written at once, rather than a million separate writes.
#include "app/cli/run_command.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/cli/default_scenario.h"
#include "app/cli/scenario.h"
#include "app/cli/scenario_player.h"

namespace moxel::cli {

namespace {

constexpr std::size_t kMostErrorsShown = 100;

int usage(std::ostream& err) {
  err << "usage: moxel-dazuvu [SCENARIO-FILE] [--out FOLDER] [--home FOLDER] "
         "[--resources FOLDER] [--demo [COUNT]]\n";
  return 2;
}

// A new folder of its own for the run, so two runs never mix their files.
std::filesystem::path freshOutputFolder() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "moxel-dazuvu-run-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

std::string errnoText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

struct FileReading {
  std::string text;
  // Empty when the whole file was read.
  std::string problem;
};

FileReading readFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {{}, errnoText(errno)};
  std::string text;
  std::string problem;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    problem = errnoText(errno);
  } else if (S_ISDIR(info.st_mode)) {
    problem = "it is a folder, not a scenario file";
  } else {
    char buffer[1 << 16];
    while (true) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        problem = errnoText(errno);
        break;
      }
      if (got == 0) break;
      text.append(buffer, std::size_t(got));
    }
  }
  ::close(fd);
  if (!problem.empty()) return {{}, problem};
  return {std::move(text), {}};
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(byte));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

int runCommand(const std::vector<std::string>& arguments, const std::string& resourcesFolder,
               std::ostream& out, std::ostream& err) {
  std::filesystem::path scenarioFile;
  PlayOptions options;
  options.resourcesFolder = resourcesFolder;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if ((argument == "--out" || argument == "--resources" || argument == "--home") &&
        i + 1 < arguments.size()) {
      const std::string& value = arguments[++i];
      if (argument == "--out") options.outputFolder = value;
      if (argument == "--resources") options.resourcesFolder = value;
      if (argument == "--home") options.homeFolder = value;
    } else if (argument == "--demo") {
      // The application's own option: it carries demo shots from the start.
      options.applicationArguments.push_back(argument);
      if (i + 1 < arguments.size() && !arguments[i + 1].starts_with("-") &&
          std::all_of(arguments[i + 1].begin(), arguments[i + 1].end(),
                      [](unsigned char c) { return std::isdigit(c); })) {
        options.applicationArguments.push_back(arguments[++i]);
      }
    } else if (argument == "--help" || argument == "-h") {
      return usage(err), 0;
    } else if (!argument.starts_with("-") && scenarioFile.empty()) {
      scenarioFile = argument;
    } else {
      return usage(err);
    }
  }

  std::string text(defaultScenario());
  std::string name = "the built-in scenario";
  if (!scenarioFile.empty()) {
    name = printable(scenarioFile.string());
    FileReading read = readFile(scenarioFile);
    if (!read.problem.empty()) {
      err << "moxel-dazuvu: cannot read " << name << ": " << read.problem << '\n';
      return 1;
    }
    text = std::move(read.text);
  }

  const auto reading = readScenario(text);
  if (!reading.scenario) {
    // One write for all of it: a file of endless mistakes costs one pass, not one per line.
    std::string report;
    const std::size_t shown = std::min(reading.errors.size(), kMostErrorsShown);
    for (std::size_t i = 0; i < shown; ++i) {
      const ScenarioError& error = reading.errors[i];
      report += name + ":" + std::to_string(error.line) + ": " + printable(error.message) + '\n';
    }
    if (reading.errors.size() > shown)
      report += "and " + std::to_string(reading.errors.size() - shown) + " more\n";
    report += "moxel-dazuvu: nothing was played\n";
    err << report << std::flush;
    return 1;
  }
  if (reading.scenario->steps.empty()) {
    out << name << " holds no actions; nothing was played\n";
    return 0;
  }

  if (options.outputFolder.empty()) options.outputFolder = freshOutputFolder();
  if (options.outputFolder.empty()) {
    err << "moxel-dazuvu: cannot create an output folder: " << errnoText(errno) << '\n';
    return 1;
  }
  out << "playing " << name << '\n';
  return playScenario(*reading.scenario, options, out);
}

}  // namespace moxel::cli
