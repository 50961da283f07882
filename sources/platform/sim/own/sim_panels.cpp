// The simulated panels. A panel keeps its frame in the window system's space and tells the
// window server its bounds in the global display space, flipped at the primary display's
// height. It lays its view out whenever it is handed one, resized, or moved onto a display of
// another scale, and rasterizes only when a composite, capture or snapshot asks for its pixels;
// moving alone only moves the picture the window server already has.
#include "platform/sim/own/sim_panels.h"

#include <algorithm>
#include <utility>

#include "platform/sim/render/sim_view_renderer.h"

namespace moxel::sim {

class SimPanels::SimPanel final : public Panel {
 public:
  SimPanel(SimPanels& owner, const PanelConfiguration& configuration)
      : owner_(&owner), frame_(configuration.frame), renderer_(owner.fonts_) {
    SimWindow window;
    window.ownerPid = owner.desktop_.applications().currentProcessId();
    window.layer = configuration.level;
    window.bounds = globalBounds();
    window.isOnScreen = false;
    window.sharingType = configuration.sharingType;
    window.ignoresMouseEvents = configuration.ignoresMouseEvents;
    id_ = windows().open(std::move(window));
    scale_ = displayScale();
  }

  ~SimPanel() override {
    if (!owner_) return;
    windows().close(id_);
    std::erase(owner_->panels_, this);
  }

  SimPanel(const SimPanel&) = delete;
  SimPanel& operator=(const SimPanel&) = delete;

  // The service is going away. What the window waits to show is drawn now, while the fonts
  // are still there.
  void detach() {
    windows().drawPendingContent(id_);
    owner_ = nullptr;
  }

  WindowId windowId() const override { return id_; }
  Rect frame() const override { return frame_; }

  void setFrame(Rect frame) override {
    if (frame == frame_) return;
    const bool resized = frame.size() != frame_.size();
    frame_ = frame;
    if (!owner_) return;
    windows().setBounds(id_, globalBounds());
    const double scale = displayScale();
    if (resized || scale != scale_) {
      scale_ = scale;
      draw();
    }
    noticeFrameChange();
  }

  void setFrameOrigin(Point origin) override {
    setFrame({origin.x, origin.y, frame_.width, frame_.height});
  }

  void setFrameChangeHandler(std::function<void(Rect)> handler) override {
    frameHandler_ =
        handler ? std::make_shared<std::function<void(Rect)>>(std::move(handler)) : nullptr;
  }

  int level() const override {
    const SimWindow* w = window();
    return w ? w->layer : window_layer::normal;
  }

  WindowSharingType sharingType() const override {
    const SimWindow* w = window();
    return w ? w->sharingType : WindowSharingType::none;
  }

  void setSharingType(WindowSharingType sharingType) override {
    if (owner_) windows().setSharingType(id_, sharingType);
  }

  bool isVisible() const override {
    const SimWindow* w = window();
    return w && w->isOnScreen;
  }

  void orderFrontRegardless() override {
    if (!owner_) return;
    windows().setOnScreen(id_, true);
    windows().orderFront(id_);
    std::erase(owner_->hiddenPanels_, id_);
  }

  void orderOut() override {
    if (!owner_) return;
    windows().setOnScreen(id_, false);
    std::erase(owner_->hiddenPanels_, id_);
  }

  void setContent(ViewPtr root) override {
    root_ = std::move(root);
    draw();
  }

  double backingScaleFactor() const override { return scale_; }

  void adoptPrepared(std::shared_ptr<PreparedContent> prepared) override;

  std::size_t drawCount() const { return drawCount_; }
  const SimViewRenderer& renderer() const { return renderer_; }
  std::size_t rasterCount() const { return rasterCount_; }
  const LaidOutView* laidOut() const { return laidOut_.get(); }

 private:
  SimWindowServer& windows() const { return owner_->desktop_.windowServer(); }
  const SimWindow* window() const { return owner_ ? windows().find(id_) : nullptr; }

  Rect globalBounds() const { return owner_->desktop_.displays().globalFromWindowSystem(frame_); }

  // The display holding most of the panel, as the window system assigns a window its screen;
  // the primary display's scale when the panel lies on none.
  double displayScale() const {
    const Rect bounds = globalBounds();
    double best = 0;
    std::optional<double> scale;
    for (const auto& display : owner_->desktop_.displays().displays()) {
      const Rect common = display.bounds.intersection(bounds);
      const double area = common.width * common.height;
      if (area > best) {
        best = area;
        scale = display.scale;
      }
    }
    if (scale) return *scale;
    const auto primary = owner_->desktop_.displays().primaryDisplay();
    return primary ? primary->scale : 1;
  }

  // Lays the view out now, for what asks about its frames, and leaves the pixels to be drawn
  // when something reads them, at the time of this call.
  void draw() {
    if (!owner_) return;
    ++drawCount_;
    if (!root_) {
      laidOut_.reset();
      renderer_.keepOnlyPicturesOf(LaidOutView{});
      windows().setContent(id_, Image());
      windows().setBackdrops(id_, {});
      return;
    }
    laidOut_ =
        std::make_shared<const LaidOutView>(layoutView(root_, frame_.size(), owner_->measurer_));
    // No frame draws the older content again, so a picture it showed and this one does not
    // (a card let go) is no longer held for it.
    renderer_.keepOnlyPicturesOf(*laidOut_);
    windows().setBackdrops(id_, backdropsOf(*laidOut_, owner_->clock_.monotonicSeconds()));
    windows().setContentSource(id_, [this, tree = laidOut_, size = frame_.size(), scale = scale_,
                                     now = owner_->clock_.monotonicSeconds()] {
      ++rasterCount_;
      return renderer_.renderTiles(*tree, size, scale, now);
    });
  }

  void noticeFrameChange() {
    if (!frameHandler_) return;
    owner_->scheduler_.mainQueue().async(
        [weak = std::weak_ptr<std::function<void(Rect)>>(frameHandler_), frame = frame_] {
          if (auto handler = weak.lock()) (*handler)(frame);
        });
  }

  SimPanels* owner_;
  WindowId id_ = 0;
  Rect frame_;
  double scale_ = 1;
  SimViewRenderer renderer_;
  ViewPtr root_;
  std::shared_ptr<const LaidOutView> laidOut_;
  std::size_t drawCount_ = 0;
  std::size_t rasterCount_ = 0;
  std::shared_ptr<std::function<void(Rect)>> frameHandler_;
};

namespace {

// A renderer that drew the content once, off the screen, and keeps what it drew for a panel.
class SimPreparedContent final : public PreparedContent {
 public:
  explicit SimPreparedContent(const SimFonts& fonts) : renderer(fonts) {}
  // Handed over whole to the panel that adopts it; a worker never touches it again.
  SimViewRenderer renderer;
};

}  // namespace

void SimPanels::SimPanel::adoptPrepared(std::shared_ptr<PreparedContent> prepared) {
  auto* content = dynamic_cast<SimPreparedContent*>(prepared.get());
  if (!content) return;
  // Pixels still waiting to be drawn draw with what they were laid out with; the adopted
  // layers serve them as well as later frames.
  renderer_.adopt(std::move(content->renderer));
}

std::shared_ptr<PreparedContent> SimPanels::prepareContent(const ViewPtr& root, Size size,
                                                           double scale, double atSeconds) {
  auto prepared = std::make_shared<SimPreparedContent>(fonts_);
  if (!root) return prepared;
  const LaidOutView tree = layoutView(root, size, measurer_);
  prepared->renderer.render(tree, size, scale, atSeconds);
  prepared->renderer.flattenLayers();
  return prepared;
}

SimPanels::SimPanels(const Clock& clock, Scheduler& scheduler, SimDesktop& desktop,
                     const SimFonts& fonts)
    : clock_(clock), scheduler_(scheduler), desktop_(desktop), fonts_(fonts), measurer_(fonts) {}

SimPanels::~SimPanels() {
  for (SimPanel* panel : panels_) panel->detach();
}

std::unique_ptr<Panel> SimPanels::makePanel(PanelConfiguration configuration) {
  auto panel = std::make_unique<SimPanel>(*this, configuration);
  panels_.push_back(panel.get());
  return panel;
}

void SimPanels::setPointerImage(std::optional<PointerImage> image) {
  auto& windowServer = desktop_.windowServer();
  const ProcessId self = desktop_.applications().currentProcessId();
  if (!image || !image->picture || !(image->size.width > 0) || !(image->size.height > 0)) {
    windowServer.setPointerImage(self, std::nullopt);
    return;
  }
  if (image->picture != pointerPicture_ || !pointerImage_ || pointerImage_->size != image->size) {
    // Drawn finer than the finest display, so an enlarged pointer stays sharp.
    double scale = 1;
    for (const auto& display : desktop_.displays().displays())
      scale = std::max(scale, display.scale);
    SimViewRenderer renderer(fonts_);
    const auto tree = layoutView(image->picture, image->size, measurer_);
    pointerImage_ =
        SimPointerImage{renderer.render(tree, image->size, 2 * scale, clock_.monotonicSeconds()),
                        image->size, image->hotSpot};
    pointerPicture_ = image->picture;
  }
  pointerImage_->hotSpot = image->hotSpot;
  windowServer.setPointerImage(self, pointerImage_);
}

Point SimPanels::pointerLocation() const {
  return desktop_.displays().windowSystemFromGlobal(desktop_.input().location());
}

NoticeObserverId SimPanels::addObserver(WindowSystemNotice notice, std::function<void()> handler) {
  const NoticeObserverId id = nextObserver_++;
  observers_.emplace(id,
                     Observer{notice, std::make_shared<std::function<void()>>(std::move(handler))});
  return id;
}

void SimPanels::removeObserver(NoticeObserverId observer) {
  observers_.erase(observer);
}

void SimPanels::post(WindowSystemNotice notice) {
  for (const auto& [id, observer] : observers_) {
    if (observer.notice != notice) continue;
    // An observer removed before its turn comes is not called.
    scheduler_.mainQueue().async([weak = std::weak_ptr<std::function<void()>>(observer.handler)] {
      if (auto handler = weak.lock()) (*handler)();
    });
  }
}

void SimPanels::hideApplication() {
  if (hidden_) return;
  hidden_ = true;
  for (SimPanel* panel : panels_) {
    if (!panel->isVisible()) continue;
    desktop_.windowServer().setOnScreen(panel->windowId(), false);
    hiddenPanels_.push_back(panel->windowId());
  }
  post(WindowSystemNotice::applicationDidHide);
}

void SimPanels::unhideWithoutActivating() {
  hidden_ = false;
  for (const WindowId id : hiddenPanels_) desktop_.windowServer().setOnScreen(id, true);
  hiddenPanels_.clear();
}

SimPanels::SimPanel* SimPanels::find(WindowId id) const {
  for (SimPanel* panel : panels_) {
    if (panel->windowId() == id) return panel;
  }
  return nullptr;
}

std::size_t SimPanels::drawCount(WindowId panel) const {
  const SimPanel* p = find(panel);
  return p ? p->drawCount() : 0;
}

std::size_t SimPanels::rasterCount(WindowId panel) const {
  const SimPanel* p = find(panel);
  return p ? p->rasterCount() : 0;
}

const LaidOutView* SimPanels::laidOutContent(WindowId panel) const {
  const SimPanel* p = find(panel);
  return p ? p->laidOut() : nullptr;
}

std::size_t SimPanels::layerDraws(WindowId panel) const {
  const SimPanel* p = find(panel);
  return p ? p->renderer().layerDraws() : 0;
}

std::size_t SimPanels::pictureShrinks(WindowId panel) const {
  const SimPanel* p = find(panel);
  return p ? p->renderer().pictureShrinks() : 0;
}

std::size_t SimPanels::keptLayers(WindowId panel) const {
  const SimPanel* p = find(panel);
  return p ? p->renderer().keptLayers() : 0;
}

std::size_t SimPanels::keptPictures(WindowId panel) const {
  const SimPanel* p = find(panel);
  return p ? p->renderer().keptPictures() : 0;
}

}  // namespace moxel::sim
