// Our own panels on the simulated desktop. Each panel is a window of this process in the
// window server, the one record the window list, the screens and the captures all read, so a
// panel moved here has moved everywhere. Its view is laid out with the process's fonts and
// drawn with cairo at its display's scale into the picture the window server composites.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "platform/panel.h"
#include "platform/scheduler.h"
#include "platform/sim/desktop/sim_desktop.h"
#include "platform/sim/render/sim_fonts.h"
#include "ui/view_layout.h"

namespace moxel::sim {

class SimPanels final : public Panels {
 public:
  // Everything must outlive the panels service; panels it made that outlive it turn inert.
  SimPanels(const Clock& clock, Scheduler& scheduler, SimDesktop& desktop, const SimFonts& fonts);
  ~SimPanels() override;
  SimPanels(const SimPanels&) = delete;
  SimPanels& operator=(const SimPanels&) = delete;

  std::unique_ptr<Panel> makePanel(PanelConfiguration configuration) override;
  Point pointerLocation() const override;
  NoticeObserverId addObserver(WindowSystemNotice notice, std::function<void()> handler) override;
  void removeObserver(NoticeObserverId observer) override;
  bool isApplicationHidden() const override { return hidden_; }
  void unhideWithoutActivating() override;
  void setPointerImage(std::optional<PointerImage> image) override;
  TextMeasurer& textMeasurer() override { return measurer_; }
  std::shared_ptr<PreparedContent> prepareContent(const ViewPtr& root, Size size, double scale,
                                                  double atSeconds) override;

  // Test controls.

  // Another application hid this one: its visible panels leave the screen and the notice
  // goes out.
  void hideApplication();
  // Tells the observers of `notice`, as the window system does when displays change or the
  // user switches Spaces.
  void post(WindowSystemNotice notice);
  // How often a panel's content was laid out to be shown (a new view, size or scale) so far.
  std::size_t drawCount(WindowId panel) const;
  // How often its pixels were drawn, which happens only when something reads them.
  std::size_t rasterCount(WindowId panel) const;
  // The tree a panel drew last, laid out in its size; null before its first drawing.
  const LaidOutView* laidOutContent(WindowId panel) const;
  // How many layers (shadowed subtrees, with their blur) and shrunk pictures the panel's own
  // frames have drawn so far; what it adopted from a worker is not counted.
  std::size_t layerDraws(WindowId panel) const;
  std::size_t pictureShrinks(WindowId panel) const;
  // How many layers and shrunk pictures the panel's renderer keeps for its next frames.
  std::size_t keptLayers(WindowId panel) const;
  std::size_t keptPictures(WindowId panel) const;

 private:
  class SimPanel;
  friend class SimPanel;

  struct Observer {
    WindowSystemNotice notice;
    std::shared_ptr<std::function<void()>> handler;
  };

  SimPanel* find(WindowId id) const;

  const Clock& clock_;
  Scheduler& scheduler_;
  SimDesktop& desktop_;
  const SimFonts& fonts_;
  SimTextMeasurer measurer_;
  // The pointer image set last and its picture, drawn again only when the picture changes.
  ViewPtr pointerPicture_;
  std::optional<SimPointerImage> pointerImage_;
  std::vector<SimPanel*> panels_;
  std::map<NoticeObserverId, Observer> observers_;
  NoticeObserverId nextObserver_ = 1;
  bool hidden_ = false;
  // Panels the hiding took off the screen, which unhiding brings back.
  std::vector<WindowId> hiddenPanels_;
};

}  // namespace moxel::sim
