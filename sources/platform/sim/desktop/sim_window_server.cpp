// Window ordering as the window server keeps it: by layer first, then by the order windows were
// brought forward within their layer.
#include "platform/sim/desktop/sim_window_server.h"

#include <algorithm>
#include <utility>

#include "platform/sim/desktop/sim_running_applications.h"

namespace moxel::sim {

std::optional<std::vector<WindowDescription>> SimWindowServer::windows(
    WindowListOptions options) const {
  if (listUnavailable_) return std::nullopt;
  std::vector<WindowDescription> list;
  for (const Entry* e : sorted()) {
    if (options.onScreenOnly && !e->window.isOnScreen) continue;
    if (options.excludeDesktopElements && e->window.layer <= window_layer::highestDesktopElement) {
      continue;
    }
    list.push_back(describe(e->window));
  }
  return list;
}

std::optional<WindowDescription> SimWindowServer::window(WindowId id) const {
  if (listUnavailable_) return std::nullopt;
  const SimWindow* w = find(id);
  if (!w) return std::nullopt;
  return describe(*w);
}

WindowId SimWindowServer::open(SimWindow window) {
  window.id = nextId_++;
  entries_.push_back({std::move(window), nextOrder_++, nullptr});
  return entries_.back().window.id;
}

void SimWindowServer::close(WindowId id) {
  std::erase_if(entries_, [id](const Entry& e) { return e.window.id == id; });
}

void SimWindowServer::closeWindowsOf(ProcessId pid) {
  std::erase_if(entries_, [pid](const Entry& e) { return e.window.ownerPid == pid; });
}

void SimWindowServer::orderFront(WindowId id) {
  if (Entry* e = entry(id)) e->order = nextOrder_++;
}

void SimWindowServer::orderBack(WindowId id) {
  Entry* e = entry(id);
  if (!e) return;
  std::uint64_t lowest = e->order;
  for (const auto& other : entries_) lowest = std::min(lowest, other.order);
  // Orders start at 1, so 0 stays free for the back-most; shift everyone when it is taken.
  if (lowest == 0) {
    for (auto& other : entries_) ++other.order;
    ++nextOrder_;
    lowest = 1;
  }
  e->order = lowest - 1;
}

void SimWindowServer::setBounds(WindowId id, Rect bounds) {
  if (Entry* e = entry(id)) e->window.bounds = bounds;
}
void SimWindowServer::setTitle(WindowId id, std::optional<std::string> title) {
  if (Entry* e = entry(id)) e->window.title = std::move(title);
}
void SimWindowServer::setOnScreen(WindowId id, bool onScreen) {
  if (Entry* e = entry(id)) e->window.isOnScreen = onScreen;
}
void SimWindowServer::setLayer(WindowId id, int layer) {
  if (Entry* e = entry(id)) e->window.layer = layer;
}
void SimWindowServer::setSharingType(WindowId id, WindowSharingType sharingType) {
  if (Entry* e = entry(id)) e->window.sharingType = sharingType;
}
void SimWindowServer::setIgnoresMouseEvents(WindowId id, bool ignores) {
  if (Entry* e = entry(id)) e->window.ignoresMouseEvents = ignores;
}
void SimWindowServer::setDrawsAt(WindowId id, std::function<bool(Point)> drawsAt) {
  if (Entry* e = entry(id)) e->window.drawsAt = std::move(drawsAt);
}
void SimWindowServer::setCursorRects(WindowId id,
                                     std::vector<std::pair<Rect, SimPointerImage>> rects) {
  if (Entry* e = entry(id)) e->window.cursorRects = std::move(rects);
}
void SimWindowServer::setAppearance(WindowId id, SimWindowAppearance appearance) {
  if (Entry* e = entry(id)) {
    e->window.appearance = std::move(appearance);
    e->pendingContent = nullptr;
  }
}

void SimWindowServer::setContent(WindowId id, const Image& content) {
  if (Entry* e = entry(id)) {
    e->window.appearance.content = SimTiledPicture(content);
    e->pendingContent = nullptr;
  }
}

void SimWindowServer::setContentSource(WindowId id, std::function<SimTiledPicture()> draw) {
  if (Entry* e = entry(id)) e->pendingContent = std::move(draw);
}

void SimWindowServer::setBackdrops(WindowId id, std::vector<SimBackdrop> backdrops) {
  if (Entry* e = entry(id)) e->window.appearance.backdrops = std::move(backdrops);
}

void SimWindowServer::drawPendingContent() const {
  for (const Entry& e : entries_) drawPending(e);
}

void SimWindowServer::drawPendingContent(WindowId id) const {
  // The server's own lookup, for a const reader.
  if (const Entry* e = const_cast<SimWindowServer*>(this)->entry(id)) drawPending(*e);
}

void SimWindowServer::drawPending(const Entry& e) {
  // Drawing a picture a window already stands for changes nothing a reader could tell apart,
  // so readers holding the server as const may ask for it.
  auto& entry = const_cast<Entry&>(e);
  if (!entry.pendingContent) return;
  const auto draw = std::move(entry.pendingContent);
  entry.pendingContent = nullptr;
  entry.window.appearance.content = draw();
}

std::string SimWindowServer::activeApplicationName() const {
  // An accessory application (this one among them) has no menus of its own; the simulated
  // menu bar then shows the Finder's, as it does with nothing in front.
  const auto front = applications_.frontmostApplication();
  if (!front || front->activationPolicy != ActivationPolicy::regular) return "Finder";
  return front->localizedName.value_or("Finder");
}

std::optional<WindowId> SimWindowServer::keyWindow() const {
  const auto front = applications_.frontmostApplication();
  if (!front) return std::nullopt;
  for (const Entry* e : sorted()) {
    const SimWindow& w = e->window;
    if (w.ownerPid == front->pid && w.isOnScreen && w.layer == window_layer::normal && w.title &&
        w.alpha > 0) {
      return w.id;
    }
  }
  return std::nullopt;
}

void SimWindowServer::setPointerImage(ProcessId owner, std::optional<SimPointerImage> image) {
  pointerImageOwner_ = owner;
  pointerImage_ = std::move(image);
}

std::optional<SimPointerImage> SimWindowServer::shownPointerImage(std::optional<Point> at) const {
  if (const auto under = at ? windowTakingPointerAt(*at) : std::nullopt) {
    if (const SimWindow* window = find(*under)) {
      const Point local{at->x - window->bounds.x, at->y - window->bounds.y};
      for (auto rect = window->cursorRects.rbegin(); rect != window->cursorRects.rend(); ++rect) {
        if (rect->first.contains(local)) return rect->second;
      }
      if (window->pointer) return window->pointer;
    }
  }
  if (!pointerImage_) return std::nullopt;
  if (setsPointerInBackground_) return pointerImage_;
  const auto front = applications_.frontmostApplication();
  if (front && front->pid == pointerImageOwner_) return pointerImage_;
  return std::nullopt;
}

const SimWindow* SimWindowServer::find(WindowId id) const {
  for (const auto& e : entries_) {
    if (e.window.id == id) return &e.window;
  }
  return nullptr;
}

std::vector<SimWindow> SimWindowServer::stack() const {
  std::vector<SimWindow> out;
  for (const Entry* e : sorted()) out.push_back(e->window);
  return out;
}

std::optional<WindowId> SimWindowServer::windowTakingPointerAt(Point globalPoint) const {
  for (const Entry* e : sorted()) {
    const SimWindow& w = e->window;
    if (w.isOnScreen && !w.ignoresMouseEvents && w.alpha > 0 && w.bounds.contains(globalPoint) &&
        (!w.drawsAt || w.drawsAt({globalPoint.x - w.bounds.x, globalPoint.y - w.bounds.y}))) {
      return w.id;
    }
  }
  return std::nullopt;
}

SimWindowServer::Entry* SimWindowServer::entry(WindowId id) {
  for (auto& e : entries_) {
    if (e.window.id == id) return &e;
  }
  return nullptr;
}

std::vector<const SimWindowServer::Entry*> SimWindowServer::sorted() const {
  std::vector<const Entry*> out;
  out.reserve(entries_.size());
  for (const auto& e : entries_) out.push_back(&e);
  std::stable_sort(out.begin(), out.end(), [](const Entry* a, const Entry* b) {
    if (a->window.layer != b->window.layer) return a->window.layer > b->window.layer;
    return a->order > b->order;
  });
  return out;
}

WindowDescription SimWindowServer::describe(const SimWindow& w) const {
  WindowDescription d;
  d.windowId = w.id;
  d.ownerPid = w.ownerPid;
  d.ownerName = w.ownerName;
  if (!d.ownerName) {
    if (auto app = applications_.application(w.ownerPid)) d.ownerName = app->localizedName;
  }
  d.layer = w.layer;
  d.bounds = w.bounds;
  const bool ownWindow = w.ownerPid == applications_.currentProcessId();
  if (ownWindow || permissions_.hasScreenCaptureAccess()) d.title = w.title;
  d.isOnScreen = w.isOnScreen;
  d.sharingType = w.sharingType;
  d.alpha = w.alpha;
  return d;
}

}  // namespace moxel::sim
