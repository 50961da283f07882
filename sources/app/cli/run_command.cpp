// Reading the command line and the scenario file. Whatever comes from the user's file reaches
// the terminal escaped and bounded: a file with a million bad lines is told in its first
// hundred mistakes, written at once, rather than a million separate writes; a file that never
// ends, or is not a file at all, is refused before it is read.
#include "app/cli/run_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <variant>

#include "app/cli/default_scenario.h"
#include "app/cli/home_copy.h"
#include "app/cli/output_folder.h"
#include "app/cli/scenario.h"
#include "app/cli/scenario_player.h"
#include "core/text/printable.h"

namespace moxel::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMostErrorsShown = 100;

constexpr std::string_view kUsage =
    "usage: moxel-dazuvu [SCENARIO-FILE] [--out FOLDER] [--home FOLDER] [--demo [COUNT]]\n"
    "                    [--resources FOLDER]\n";

std::string help() {
  std::string text(kUsage);
  text +=
      "\n"
      "Plays a scenario on a simulated desktop with the application running in it, and prints\n"
      "what happens, line by line, each led by the virtual time in seconds. Without a\n"
      "SCENARIO-FILE it plays the built-in scenario.\n"
      "\n"
      "  SCENARIO-FILE       plain text, one action a line, # starts a comment; a regular file\n"
      "                      of at most 4 MiB\n"
      "  --out FOLDER        where the snapshots and the simulated home (FOLDER/home) go: a new\n"
      "                      or empty folder, or an earlier run's output, which is replaced;\n"
      "                      by default a new folder in the temporary folder\n"
      "  --home FOLDER       starts on a copy of this home, such as an earlier run's\n"
      "                      OUT/home; the folder itself is never changed\n"
      "  --demo [COUNT]      the application carries COUNT demo shots of the screen from the\n"
      "                      start (one without a count)\n"
      "  --resources FOLDER  the application's bundle resources, where its fonts are; by\n"
      "                      default the repository's resources folder\n"
      "  -h, --help          prints this help\n"
      "\n"
      "Scenario lines (README.md, section \"Run\", tells what each does):\n";
  for (const LineKind& kind : lineKinds()) text += "  " + std::string(kind.form) + "\n";
  text +=
      "\n"
      "Example:\n"
      "  at 0.5 grant screen-recording\n"
      "  at 1.0 grant accessibility\n"
      "  wait 1.5\n"
      "  key cmd+shift+4\n"
      "  wait 0.3\n"
      "  drag 560 70 to 1100 330\n"
      "  wait 1.2\n"
      "  double-click 250 240\n"
      "  snapshot pasted\n"
      "\n"
      "Exit status: 0 when every step was played; 1 when the scenario has mistakes (each\n"
      "printed as FILE:LINE: message), cannot be read, the output folder or home cannot be\n"
      "used, or a step could not be played; 2 when the command line is not understood.\n";
  return text;
}

// Writes one line to standard error, escaped.
void complain(std::ostream& err, std::string_view problem) {
  err << "moxel-dazuvu: " << printable(problem) << '\n' << std::flush;
}

int badCommandLine(std::ostream& err, std::string_view problem) {
  complain(err, problem);
  err << kUsage << "Try 'moxel-dazuvu --help' for more.\n" << std::flush;
  return 2;
}

std::string readFailureText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

struct FileReading {
  std::string text;
  // Empty when the whole file was read.
  std::string problem;
};

// Opened without blocking, so that a FIFO with no writer is refused rather than waited on.
FileReading readScenarioFile(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {{}, readFailureText(errno)};
  std::string text;
  std::string problem;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    problem = readFailureText(errno);
  } else if (S_ISDIR(info.st_mode)) {
    problem = "it is a folder, not a scenario file";
  } else if (!S_ISREG(info.st_mode)) {
    problem = "it is not a regular file (a device, pipe or socket never ends like a scenario)";
  } else if (std::uintmax_t(info.st_size) > kMostScenarioBytes) {
    problem = "it holds " + std::to_string(info.st_size) + " bytes, more than the " +
              std::to_string(kMostScenarioBytes) + " (4 MiB) a scenario may hold";
  } else {
    // Read to one byte past the limit, in case the file grows while it is read.
    char buffer[1 << 16];
    while (text.size() <= kMostScenarioBytes) {
      const std::size_t wanted = std::min(sizeof buffer, kMostScenarioBytes + 1 - text.size());
      const ssize_t got = ::read(fd, buffer, wanted);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        problem = readFailureText(errno);
        break;
      }
      if (got == 0) break;
      text.append(buffer, std::size_t(got));
    }
    if (problem.empty() && text.size() > kMostScenarioBytes)
      problem = "it grew past the " + std::to_string(kMostScenarioBytes) +
                " bytes (4 MiB) a scenario may hold while it was read";
  }
  ::close(fd);
  if (!problem.empty()) return {{}, problem};
  return {std::move(text), {}};
}

struct CommandLine {
  fs::path scenarioFile;
  PlayOptions options;
  bool help = false;
};

// The command line, or what is wrong with it.
std::variant<CommandLine, std::string> parse(const std::vector<std::string>& arguments,
                                             const std::string& resourcesFolder) {
  CommandLine line;
  line.options.resourcesFolder = resourcesFolder;
  bool resourcesGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--out" || argument == "--home" || argument == "--resources") {
      if (i + 1 >= arguments.size() || arguments[i + 1].empty())
        return argument + " needs a FOLDER after it";
      fs::path& value = argument == "--out"    ? line.options.outputFolder
                        : argument == "--home" ? line.options.homeFolder
                                               : line.options.resourcesFolder;
      const bool given = argument == "--resources" ? resourcesGiven : !value.empty();
      if (given) return argument + " is given twice";
      if (argument == "--resources") resourcesGiven = true;
      value = arguments[++i];
    } else if (argument == "--demo") {
      // The application's own option: it carries demo shots from the start.
      line.options.applicationArguments.push_back(argument);
      if (i + 1 < arguments.size() && !arguments[i + 1].empty() &&
          std::all_of(arguments[i + 1].begin(), arguments[i + 1].end(),
                      [](unsigned char c) { return std::isdigit(c); })) {
        line.options.applicationArguments.push_back(arguments[++i]);
      }
    } else if (argument == "--help" || argument == "-h") {
      line.help = true;
    } else if (argument.starts_with("-") && argument != "-") {
      return "unknown option " + argument;
    } else if (argument.empty()) {
      return "an empty argument names no scenario file";
    } else if (!line.scenarioFile.empty()) {
      return "one scenario file at a time: " + line.scenarioFile.string() + " and " + argument +
             " are both given";
    } else {
      line.scenarioFile = argument;
    }
  }
  return line;
}

// The home to copy must not be inside the output folder, which is emptied first, nor hold it,
// which would copy the copy into itself.
std::optional<std::string> homeAndOutputOverlap(const fs::path& home, const fs::path& out) {
  if (home.empty() || out.empty()) return std::nullopt;
  std::error_code error;
  const fs::path a = fs::weakly_canonical(fs::absolute(home, error), error);
  const fs::path b = fs::weakly_canonical(fs::absolute(out, error), error);
  if (error) return std::nullopt;
  const auto inside = [](const fs::path& inner, const fs::path& outer) {
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
      if (o->empty()) continue;  // a trailing separator
      if (i == inner.end() || *i != *o) return false;
    }
    return true;
  };
  if (inside(a, b))
    return "the home " + home.string() + " lies inside the output folder " + out.string() +
           ", which the run replaces; give another --out";
  if (inside(b, a))
    return "the output folder " + out.string() + " lies inside the home " + home.string() +
           ", which the run copies; give another --out";
  return std::nullopt;
}

}  // namespace

int runCommand(const std::vector<std::string>& arguments, const std::string& resourcesFolder,
               std::ostream& out, std::ostream& err) {
  auto parsed = parse(arguments, resourcesFolder);
  if (const auto* problem = std::get_if<std::string>(&parsed)) return badCommandLine(err, *problem);
  CommandLine& line = std::get<CommandLine>(parsed);
  if (line.help) {
    out << help() << std::flush;
    return 0;
  }
  PlayOptions& options = line.options;

  std::string text(defaultScenario());
  std::string name = "the built-in scenario";
  if (!line.scenarioFile.empty()) {
    name = printable(line.scenarioFile.string());
    FileReading read = readScenarioFile(line.scenarioFile);
    if (!read.problem.empty()) {
      complain(err, "cannot read " + line.scenarioFile.string() + ": " + read.problem);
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
  // The folders are looked at before anything else, whatever the scenario holds: a scenario
  // of comments alone on an output that is a file is as wrong as any other.
  if (const auto problem = homeAndOutputOverlap(options.homeFolder, options.outputFolder)) {
    complain(err, *problem);
    return 1;
  }
  if (const auto problem = whyNoHome(options.homeFolder)) {
    complain(err, *problem);
    return 1;
  }
  if (reading.scenario->steps.empty()) {
    if (!options.outputFolder.empty()) {
      if (const auto problem = checkOutputFolder(options.outputFolder)) {
        complain(err, *problem);
        return 1;
      }
    }
    out << name << " holds no actions; nothing was played\n";
    return 0;
  }

  // Held until the run is over; the system lets go of it when the process ends.
  OutputFolderHold hold;
  if (options.outputFolder.empty()) {
    auto fresh = freshOutputFolder();
    if (const auto* problem = std::get_if<std::string>(&fresh)) {
      complain(err, *problem);
      return 1;
    }
    options.outputFolder = std::get<FreshOutputFolder>(fresh).folder;
    hold = std::move(std::get<FreshOutputFolder>(fresh).hold);
  } else {
    auto claimed = claimOutputFolder(options.outputFolder);
    if (const auto* problem = std::get_if<std::string>(&claimed)) {
      complain(err, *problem);
      return 1;
    }
    hold = std::move(std::get<OutputFolderHold>(claimed));
  }
  out << "playing " << name << '\n';
  return playScenario(*reading.scenario, options, out, err);
}

}  // namespace moxel::cli
