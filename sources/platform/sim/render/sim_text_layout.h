// Text layout on the simulated desktop, with pango and the process's own fonts, so an editor's
// lines, carets and clicks agree with what the view renderer draws.
#pragma once

#include <memory>
#include <optional>

#include "platform/sim/render/sim_fonts.h"
#include "platform/text_layout.h"

namespace moxel::sim {

class SimTextLayoutEngine final : public TextLayoutEngine {
 public:
  // `fonts` must outlive the engine and every layout it made.
  explicit SimTextLayoutEngine(const SimFonts& fonts);
  ~SimTextLayoutEngine() override;
  SimTextLayoutEngine(const SimTextLayoutEngine&) = delete;
  SimTextLayoutEngine& operator=(const SimTextLayoutEngine&) = delete;

  std::unique_ptr<TextLayout> layout(const AttributedText& text,
                                     std::optional<double> width) override;

 private:
  const SimFonts& fonts_;
  PangoContext* context_ = nullptr;
};

}  // namespace moxel::sim
