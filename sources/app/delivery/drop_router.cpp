// The double-click router. Only the decision and the cheap reads behind it happen on the main
// queue as the double-click arrives; what has to wait on other applications after the click
// (the look once the button is up) runs on the router's own accessibility queue, and a batch of
// cards is pasted by one job after another, each started only when the previous card was
// taken, so the cards arrive in order and a refusal stops the rest.
#include "app/delivery/drop_router.h"

#include <algorithm>
#include <utility>

#include "app/delivery/ax_node.h"
#include "app/delivery/terminal_applications.h"
#include "core/editable_resolver.h"
#include "core/finder_drop_policy.h"
#include "core/paste_policy.h"
#include "kit/moxel_log.h"

namespace moxel {

namespace {

const char* yesNo(bool value) {
  return value ? "yes" : "no";
}

// The folder's own name. The Finder answers folders with a trailing slash, which a path takes
// as an empty last component.
std::string folderName(const std::filesystem::path& folder) {
  std::filesystem::path path = folder.lexically_normal();
  if (path.filename().empty()) path = path.parent_path();
  return path.filename().string();
}

}  // namespace

std::shared_ptr<DropRouter> DropRouter::make(const Platform& platform, MoxelState& state,
                                             WebAccessibility& web, PasteJobs& pasteJobs) {
  return std::make_shared<DropRouter>(Passkey{}, platform, state, web, pasteJobs);
}

DropRouter::DropRouter(Passkey, const Platform& platform, MoxelState& state, WebAccessibility& web,
                       PasteJobs& pasteJobs)
    : platform_(platform),
      state_(state),
      web_(web),
      pasteJobs_(pasteJobs),
      axQueue_(platform.scheduler.makeSerialQueue(kAxQueueLabel)) {}

void DropRouter::log(const std::string& line) const {
  logDiagnostic(platform_.systemLog, line);
}

std::optional<RunningApplication> DropRouter::application(std::optional<ProcessId> pid) const {
  if (!pid) return std::nullopt;
  return platform_.runningApplications.application(*pid);
}

bool DropRouter::isChromiumLike(std::optional<ProcessId> pid) const {
  const auto app = application(pid);
  return app && WebAccessibility::isChromiumLike(*app);
}

std::optional<ProcessId> DropRouter::pidForEvent(const Platform& platform,
                                                 const std::optional<CursorContext>& context) {
  if (context && context->element) {
    const auto pid = platform.accessibility.processId(context->element);
    if (pid.ok() && *pid.value > 0) return *pid.value;
  }
  if (context && context->window && context->window->pid > 0) return context->window->pid;
  if (const auto front = platform.runningApplications.frontmostApplication()) return front->pid;
  return std::nullopt;
}

DropPolicy::DoubleClick DropRouter::spotFacts(const Platform& platform, const CursorEvent& event,
                                              const std::optional<CursorContext>& context,
                                              std::optional<ProcessId> pid) {
  DropPolicy::DoubleClick click;
  const std::optional<std::string_view> role = event.uiElementRole;
  click.isFinder = event.bundleId == FinderTarget::finderBundleID;
  // The role alone rules most places out; only then are the ancestors asked, on this thread.
  if (click.isFinder && FinderDropPolicy::isDropSpot(role, {})) {
    std::vector<std::string> ancestors;
    if (context && context->element) {
      ancestors = AXNode::make(platform.accessibility, context->element)
                      ->ancestorRoles(DropSpotInfo::kFinderAncestorLimit);
    }
    click.finderDropSpot = FinderDropPolicy::isDropSpot(role, ancestors);
  }
  click.editableUnderCursor = event.uiElementIsEditableText == true &&
                              event.uiElementSubrole != EditableResolver::secureTextFieldSubrole;
  click.targetIsOwnProcess = pid && *pid == platform.runningApplications.currentProcessId();
  click.silentTerminal =
      !event.uiElementRole && PasteTarget::isTerminalApplication(platform.runningApplications, pid);
  click.clickCount = event.clickCount.value_or(0);
  return click;
}

DropPolicy::DoubleClick DropRouter::facts(const CursorEvent& event,
                                          const std::optional<CursorContext>& context,
                                          std::optional<ProcessId> pid) const {
  DropPolicy::DoubleClick click = spotFacts(platform_, event, context, pid);
  click.isHolding = state_.pile().isHolding();
  click.hiddenForCapture = state_.hiddenForCapture();
  click.busy = busy_;
  return click;
}

PasteTarget::Surface DropRouter::immediateSurface(
    std::optional<ProcessId> pid, const std::optional<CursorContext>& context) const {
  if (!pid) return PasteTarget::Surface::field;
  if (PasteTarget::isTerminalApplication(platform_.runningApplications, pid)) {
    return PasteTarget::Surface::terminal;
  }
  if (isChromiumLike(pid) && context && context->element) {
    const auto chain = AXNode::make(platform_.accessibility, context->element)
                           ->chain(DropSpotInfo::kWebTerminalReach);
    return DropSpotInfo::isWebTerminal(chain) ? PasteTarget::Surface::terminal
                                              : PasteTarget::Surface::field;
  }
  return PasteTarget::Surface::field;
}

void DropRouter::handleDoubleClick(const CursorEvent& event,
                                   const std::optional<CursorContext>& context) {
  const Point point{event.x, event.y};
  const std::optional<ProcessId> pid = pidForEvent(platform_, context);
  const DropPolicy::Action action = DropPolicy::decide(facts(event, context, pid));
  log("double-click → " + std::string(DropPolicy::toString(action)) + " (pid " +
      std::to_string(pid.value_or(-1)) + " role " + event.uiElementRole.value_or("-") + ")");

  std::optional<AccessibilityElement> element;
  if (context && context->element) element = context->element;
  switch (action) {
    case DropPolicy::Action::ignore:
      return;
    case DropPolicy::Action::saveToFinder:
      saveToFinder(element);
      return;
    case DropPolicy::Action::paste:
      deliverPaste(pid, element, immediateSurface(pid, context), /*dismissEditor=*/false);
      return;
    case DropPolicy::Action::checkFocusAfterMouseUp:
      busy_ = true;
      if (isChromiumLike(pid)) web_.enableWebAccessibilityIfNeeded(*pid);
      checkFocusAfterMouseUp(platform_.clock.monotonicSeconds(), pid, point, element);
      return;
  }
}

void DropRouter::saveToFinder(const std::optional<AccessibilityElement>& element) {
  const std::filesystem::path folder = pasteJobs_.finderTarget().folder(element);
  const std::vector<HeldScreenshot> held = state_.pile().activeTopFirst();
  std::vector<Uuid> saved;
  for (const HeldScreenshot& card : held) {
    if (const auto file = pasteJobs_.finderTarget().save(card, folder)) {
      saved.push_back(card.id());
      log("saved " + file->string());
    }
  }
  if (saved.empty()) {
    state_.reject("couldn't save there");
    return;
  }
  const std::string count = saved.size() == 1 ? "" : " " + std::to_string(saved.size());
  state_.deliver(saved, "saved" + count + " to " + folderName(folder));
  if (saved.size() < held.size()) {
    // Once the saved cards have left, so the two hints do not talk over each other.
    const std::size_t unsaved = held.size() - saved.size();
    platform_.scheduler.mainQueue().asyncAfter(
        double(saved.size()) * kSavedCardSeconds, [weak = weak_from_this(), unsaved] {
          if (auto self = weak.lock())
            self->state_.reject("couldn't save " + std::to_string(unsaved));
        });
  }
}

void DropRouter::checkFocusAfterMouseUp(double start, std::optional<ProcessId> pid, Point point,
                                        std::optional<AccessibilityElement> downElement) {
  Queue& main = platform_.scheduler.mainQueue();
  const double elapsed = platform_.clock.monotonicSeconds() - start;
  if (platform_.inputState.pressedMouseButtons() != 0 && elapsed < kMouseUpGiveUpSeconds) {
    main.asyncAfter(kMouseUpPollSeconds, [self = shared_from_this(), start, pid, point,
                                          downElement = std::move(downElement)] {
      self->checkFocusAfterMouseUp(start, pid, point, downElement);
    });
    return;
  }
  main.asyncAfter(isChromiumLike(pid) ? kChromiumSettleSeconds : kSettleSeconds,
                  [weak = weak_from_this(), pid, point, downElement = std::move(downElement)] {
                    if (auto self = weak.lock()) self->resolveAfterMouseUp(pid, point, downElement);
                  });
}

void DropRouter::resolveAfterMouseUp(std::optional<ProcessId> pid, Point point,
                                     std::optional<AccessibilityElement> downElement) {
  axQueue_->async([self = shared_from_this(), pid, point, downElement = std::move(downElement)] {
    AfterMouseUp decision = decideAfterMouseUp(self->platform_, pid, point, downElement);
    self->platform_.scheduler.mainQueue().async(
        [self, pid, decision = std::move(decision)] { self->finishAfterMouseUp(pid, decision); });
  });
}

DropRouter::AfterMouseUp DropRouter::decideAfterMouseUp(
    const Platform& platform, std::optional<ProcessId> pid, Point point,
    const std::optional<AccessibilityElement>& downElement) {
  Accessibility& accessibility = platform.accessibility;
  const DropSpotInfo spot =
      DropSpotInfo::resolve(accessibility, platform.runningApplications, point,
                            /*searchNearby=*/true);

  // What lay under the pointer when the button went down.
  DropSpotInfo::CanvasFacts before;
  if (downElement && *downElement) {
    std::optional<std::string> bundleID;
    if (pid) {
      if (const auto app = platform.runningApplications.application(*pid))
        bundleID = app->bundleIdentifier;
    }
    before = DropSpotInfo::canvasFacts(
        AXNode::make(accessibility, *downElement)->chain(kDownChainLimit), bundleID);
  }

  // What the click focused.
  bool focusedEditable = false;
  std::optional<Rect> focusedFrame;
  std::optional<AccessibilityElement> focusedElement;
  if (pid) {
    if (const auto focused = AXNode::focused(accessibility, *pid)) {
      if (const auto found =
              EditableResolver::editableSelfOrAncestor(focused, kFocusedEditableDepth)) {
        const auto node = std::dynamic_pointer_cast<AXNode>(found);
        focusedEditable = true;
        focusedFrame = found->frame();
        if (!focusedFrame) focusedFrame = focused->frame();
        if (node) focusedElement = node->element();
      }
    }
  }

  const bool sameApplication = !spot.pid || !pid || *spot.pid == *pid;
  const bool hitEditable = sameApplication && spot.editable.has_value();
  const bool confirmed = DropPolicy::confirmAfterMouseUp(point, hitEditable, focusedEditable,
                                                         focusedFrame, /*nearbyEditable=*/false);

  AfterMouseUp decision;
  decision.hitEditable = spot.editable.has_value();
  decision.focusedEditable = focusedEditable;
  decision.canvas = spot.canvas;
  decision.canvasBefore = before.canvas;
  if (confirmed && !spot.document && before.canvas && !spot.webTerminal && !before.document) {
    // The click on the canvas opened a text box: close it and paste on the canvas.
    decision.paste = true;
    decision.surface = PasteTarget::Surface::canvas;
    decision.dismissEditor = true;
    decision.logText = "close the text box, paste on canvas";
  } else if (confirmed) {
    decision.paste = true;
    decision.surface =
        sameApplication ? spot.surface(platform.runningApplications) : PasteTarget::Surface::field;
    decision.element = hitEditable ? spot.editable : focusedElement;
    decision.logText = "paste";
  } else if (sameApplication && DropPolicy::confirmCanvasDrop(point, spot.canvas || before.canvas,
                                                              spot.knownCanvasApp || before.known,
                                                              focusedEditable, focusedFrame)) {
    decision.paste = true;
    decision.surface = spot.document || before.document ? PasteTarget::Surface::document
                                                        : PasteTarget::Surface::canvas;
    decision.logText = "paste on canvas";
  }
  return decision;
}

void DropRouter::finishAfterMouseUp(std::optional<ProcessId> pid, const AfterMouseUp& decision) {
  busy_ = false;
  log(std::string("after mouse-up: editable=") + yesNo(decision.hitEditable) +
      " focused=" + yesNo(decision.focusedEditable) + " canvas=" + yesNo(decision.canvas) +
      " (before: " + yesNo(decision.canvasBefore) + ") → " + decision.logText);
  if (!decision.paste || !state_.pile().isHolding() || state_.hiddenForCapture()) return;
  deliverPaste(pid, decision.element, decision.surface, decision.dismissEditor);
}

PasteboardSnapshot DropRouter::userClipboard() {
  Pasteboard& pasteboard = platform_.pasteboard;
  // An earlier paste still holds the pasteboard: what it will put back is the user's.
  if (const auto restoring = pasteJobs_.stillRestoring()) return restoring->snapshot();
  const PasteboardChangeCount current = pasteboard.changeCount();
  if (const auto& remembered = pasteJobs_.remembered) {
    const double age = platform_.clock.monotonicSeconds() - remembered->at;
    if (PastePolicy::useRememberedClipboard(remembered->count, current, age))
      return remembered->snapshot;
  }
  return PasteboardSnapshot(pasteboard);
}

void DropRouter::deliverPaste(std::optional<ProcessId> pid,
                              std::optional<AccessibilityElement> element,
                              PasteTarget::Surface surface, bool dismissEditor) {
  std::vector<Uuid> ids;
  for (const HeldScreenshot& card : state_.pile().activeTopFirst()) ids.push_back(card.id());
  if (ids.empty()) return;
  const std::optional<HeldScreenshot> card = state_.card(ids.front());
  if (!card) return;
  busy_ = true;

  auto batch = std::make_shared<Batch>();
  batch->size = ids.size();
  batch->ids.assign(ids.begin() + 1, ids.end());
  batch->pid = pid;
  batch->surface = surface;
  batch->clipboard = userClipboard();
  batch->delivery = PasteDelivery::make(int(ids.size()));

  const bool onCanvas =
      surface == PasteTarget::Surface::canvas || surface == PasteTarget::Surface::document;
  auto job = PasteJob::make(
      pasteJobs_, *card, pid, std::move(element), surface,
      /*collapseSelection=*/surface != PasteTarget::Surface::canvas, /*verify=*/!onCanvas,
      batch->clipboard,
      [weak = weak_from_this(), card = *card, batch](const PasteTarget::Outcome& outcome) {
        if (auto self = weak.lock()) {
          self->firstCardDone(outcome, card, batch);
        } else {
          batch->delivery->finish();
        }
      },
      batch->delivery);
  job->dismissEditor = dismissEditor;
  job->lateAccepted = [weak = weak_from_this(), id = card->id()] {
    auto self = weak.lock();
    if (self && self->state_.card(id)) self->state_.deliver({id}, "pasted");
  };
  job->start();
}

void DropRouter::firstCardDone(const PasteTarget::Outcome& outcome, const HeldScreenshot& card,
                               const std::shared_ptr<Batch>& batch) {
  using Kind = PasteTarget::Outcome::Kind;
  switch (outcome.kind) {
    case Kind::rejected:
      endBatch(*batch);
      state_.reject(card.isMovie() ? "this field doesn't take videos"
                                   : "this field doesn't take images");
      return;
    case Kind::failed: {
      endBatch(*batch);
      const bool onCanvas = batch->surface == PasteTarget::Surface::canvas ||
                            batch->surface == PasteTarget::Surface::document;
      state_.reject(onCanvas ? "nothing here took it · still holding it"
                             : "couldn't paste · still holding it");
      return;
    }
    case Kind::accepted:
      if (batch->size == 1) {
        batch->hint =
            outcome.delivery.kind == PasteTarget::Delivery::Kind::path ? "pasted path" : "pasted";
      } else {
        batch->hint = "pasted " + std::to_string(batch->size);
      }
      state_.deliver({card.id()}, batch->hint);
      pasteRest(batch);
      return;
  }
}

void DropRouter::pasteRest(std::shared_ptr<Batch> batch) {
  platform_.scheduler.mainQueue().asyncAfter(kNextCardSeconds,
                                             [weak = weak_from_this(), batch = std::move(batch)] {
                                               if (auto self = weak.lock()) {
                                                 self->pasteNext(batch);
                                               } else {
                                                 batch->delivery->finish();
                                               }
                                             });
}

void DropRouter::pasteNext(const std::shared_ptr<Batch>& batch) {
  while (!batch->ids.empty()) {
    const Uuid id = batch->ids.front();
    batch->ids.erase(batch->ids.begin());
    // A card let go while the batch runs is skipped.
    const std::optional<HeldScreenshot> card = state_.card(id);
    if (!card) continue;
    auto job = PasteJob::make(
        pasteJobs_, *card, batch->pid, std::nullopt, batch->surface,
        /*collapseSelection=*/false, /*verify=*/false, batch->clipboard,
        [weak = weak_from_this(), id, batch](const PasteTarget::Outcome& outcome) {
          if (auto self = weak.lock()) {
            self->laterCardDone(outcome, id, batch);
          } else {
            batch->delivery->finish();
          }
        },
        batch->delivery);
    job->start();
    return;
  }
  endBatch(*batch);
}

void DropRouter::laterCardDone(const PasteTarget::Outcome& outcome, const Uuid& id,
                               const std::shared_ptr<Batch>& batch) {
  if (outcome.kind == PasteTarget::Outcome::Kind::accepted) {
    state_.deliver({id}, batch->hint);
    pasteRest(batch);
    return;
  }
  endBatch(*batch);
  state_.reject("couldn't paste the rest");
}

void DropRouter::endBatch(const Batch& batch) {
  // The job that wrote last now puts the user's clipboard back when its time comes.
  batch.delivery->finish();
  busy_ = false;
}

}  // namespace moxel
