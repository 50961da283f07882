// Each step's outcome goes to the log with the path it touched, so a failed move says where
// and why, and a failure is never reported as done.
#include "app/shell/relocation.h"

namespace moxel {

namespace {

// Each argument quoted, with its own quotes and backslashes escaped, so where one argument ends
// reads plainly whatever the path holds.
std::string joined(const std::vector<std::string>& arguments) {
  std::string text = "[";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    text += i ? ", \"" : "\"";
    for (const char c : arguments[i]) {
      if (c == '"' || c == '\\') text += '\\';
      text += c;
    }
    text += '"';
  }
  return text + "]";
}

std::string outcome(const RelocationAnswer& answer) {
  return answer.error ? " — failed: " + *answer.error : "";
}

}  // namespace

void Relocation::say(const std::string& line) const {
  platform_.systemLog.write("[MoxelCursor] move to Applications: " + line);
}

bool Relocation::moveToApplicationsIfNeeded() {
  const BundleLocation bundle = platform_.installation.runningBundle();
  if (!needsMove(bundle)) return false;
  RelocationFlow flow(bundle.path);
  while (!flow.finished()) flow.answer(perform(flow.step()));
  const RelocationStep& last = flow.step();
  if (last.kind == RelocationStep::Kind::exit) {
    say("exit " + std::to_string(last.exitStatus) + " (" + last.note + ")");
    platform_.installation.exitProcess(last.exitStatus);
  } else {
    say("quit (" + last.note + ")");
    platform_.applicationShell.terminate();
  }
  return true;
}

RelocationAnswer Relocation::perform(const RelocationStep& step) {
  using Kind = RelocationStep::Kind;
  Installation& installation = platform_.installation;
  RelocationAnswer answer;
  switch (step.kind) {
    case Kind::activate:
      platform_.applicationShell.activate();
      break;
    case Kind::askToMove:
    case Kind::showFailure:
      answer.button = platform_.alerts.runModal({step.message, step.text, step.buttons});
      break;
    case Kind::removeIncoming:
      if (installation.exists(step.path)) {
        answer.error = installation.removeItem(step.path);
        say("remove " + step.path + outcome(answer));
      }
      break;
    case Kind::copy:
      answer.error = installation.copyItem(step.path, step.target);
      say("copy " + step.path + " to " + step.target + outcome(answer));
      break;
    case Kind::runHelper: {
      const auto result = installation.runHelper(step.arguments);
      answer.error = result.error;
      answer.exitStatus = result.exitStatus;
      say("run " + joined(step.arguments) +
          (result.error ? " — failed: " + *result.error
                        : " — exit status " + std::to_string(result.exitStatus)));
      break;
    }
    case Kind::lookAt:
      answer.exists = installation.exists(step.path);
      break;
    case Kind::claim:
      answer.error = installation.renameNoReplace(step.path, step.target);
      say("install as " + step.target + outcome(answer));
      break;
    case Kind::exchange:
      answer.error = installation.exchange(step.path, step.target);
      say("replace " + step.target + outcome(answer));
      break;
    case Kind::findOriginal:
      answer.original = installation.translocatedOriginal(step.path);
      break;
    case Kind::trash:
      answer.error = installation.trashItem(step.path, step.target);
      say("trash " + step.path + " as " + step.target + outcome(answer));
      break;
    case Kind::relaunch:
      answer.error = installation.startDetached(step.arguments);
      say("relaunch " + joined(step.arguments) + outcome(answer));
      break;
    case Kind::terminate:
    case Kind::exit:
      break;
  }
  return answer;
}

}  // namespace moxel
