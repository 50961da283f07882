// Pango speaks UTF-8 byte offsets and the editor UTF-16 units, so each layout keeps both maps
// between them. Every answer about a caret is snapped to a cluster boundary first, so a caret
// never stands inside an emoji sequence or between a letter and its accent.
#include "platform/sim/render/sim_text_layout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/text/text_boundaries.h"
#include "core/text/utf8.h"

namespace moxel::sim {

namespace {

double points(int pangoUnits) {
  return double(pangoUnits) / PANGO_SCALE;
}

PangoWeight pangoWeight(TextWeight weight) {
  switch (weight) {
    case TextWeight::regular:
      return PANGO_WEIGHT_NORMAL;
    case TextWeight::medium:
      return PANGO_WEIGHT_MEDIUM;
    case TextWeight::semibold:
      return PANGO_WEIGHT_SEMIBOLD;
    case TextWeight::bold:
      return PANGO_WEIGHT_BOLD;
  }
  return PANGO_WEIGHT_NORMAL;
}

void insert(PangoAttrList* list, PangoAttribute* attribute, unsigned start, unsigned end) {
  attribute->start_index = start;
  attribute->end_index = end;
  pango_attr_list_insert(list, attribute);
}

guint16 channel(std::uint32_t argb, int shift) {
  return static_cast<guint16>(((argb >> shift) & 0xFF) * 257);
}

class SimTextLayout final : public TextLayout {
 public:
  SimTextLayout(const SimFonts& fonts, PangoContext* context, const AttributedText& text,
                std::optional<double> width)
      : text_(text.text), layout_(pango_layout_new(context)) {
    mapIndices();
    pango_layout_set_text(layout_, utf8_.data(), int(utf8_.size()));
    PangoFontDescription* description = describe(fonts, text.base);
    pango_layout_set_font_description(layout_, description);
    pango_font_description_free(description);
    PangoAttrList* attributes = pango_attr_list_new();
    for (const TextRun& run : text.runs) addRun(fonts, attributes, run);
    pango_layout_set_attributes(layout_, attributes);
    pango_attr_list_unref(attributes);
    if (width) {
      pango_layout_set_width(layout_, std::max(0, int(*width * PANGO_SCALE)));
      pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
    }
  }
  ~SimTextLayout() override { g_object_unref(layout_); }
  SimTextLayout(const SimTextLayout&) = delete;
  SimTextLayout& operator=(const SimTextLayout&) = delete;

  Size size() const override {
    PangoRectangle logical{};
    pango_layout_get_extents(layout_, nullptr, &logical);
    return {points(logical.width), points(logical.height)};
  }

  std::vector<LineBox> lines() const override {
    std::vector<LineBox> boxes;
    PangoLayoutIter* iter = pango_layout_get_iter(layout_);
    do {
      PangoRectangle logical{};
      pango_layout_iter_get_line_extents(iter, nullptr, &logical);
      const PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
      LineBox box;
      box.range.location = unitOfByte(std::size_t(line->start_index));
      box.frame = {points(logical.x), points(logical.y), points(logical.width),
                   points(logical.height)};
      box.baseline = points(pango_layout_iter_get_baseline(iter));
      boxes.push_back(box);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    // A line runs up to where the next one starts, so its line break belongs to it.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const std::size_t end = i + 1 < boxes.size() ? boxes[i + 1].range.location : text_.size();
      boxes[i].range.length = end - boxes[i].range.location;
    }
    return boxes;
  }

  Rect caretRect(std::size_t index) const override {
    const std::size_t at = graphemeStartAtOrBefore(text_, std::min(index, text_.size()));
    PangoRectangle strong{};
    pango_layout_get_cursor_pos(layout_, int(byteOfUnit_[at]), &strong, nullptr);
    return {points(strong.x), points(strong.y), 0, points(strong.height)};
  }

  std::size_t indexAt(Point point) const override {
    int byte = 0;
    int trailing = 0;
    pango_layout_xy_to_index(layout_, int(point.x * PANGO_SCALE), int(point.y * PANGO_SCALE), &byte,
                             &trailing);
    // `trailing` counts the characters of the cluster when the point lies on its far half.
    const char* at = utf8_.data() + byte;
    const char* end = utf8_.data() + utf8_.size();
    for (; trailing > 0 && at < end; --trailing) at = g_utf8_next_char(at);
    const std::size_t unit = unitOfByte(std::size_t(std::min(at, end) - utf8_.data()));
    return graphemeStartAtOrBefore(text_, unit);
  }

 private:
  // UTF-8 for pango, with the offsets of each code point in both encodings.
  void mapIndices() {
    byteOfUnit_.assign(text_.size() + 1, 0);
    for (std::size_t unit = 0; unit < text_.size();) {
      const std::size_t start = unit;
      const std::size_t byte = utf8_.size();
      appendUtf8(decodeUtf16(text_, unit), utf8_);
      for (std::size_t u = start; u < unit; ++u) byteOfUnit_[u] = byte;
      unitStarts_.push_back({byte, start});
    }
    byteOfUnit_[text_.size()] = utf8_.size();
  }

  std::size_t unitOfByte(std::size_t byte) const {
    // The code point that starts at or after `byte`.
    const auto found = std::lower_bound(
        unitStarts_.begin(), unitStarts_.end(), byte,
        [](const std::pair<std::size_t, std::size_t>& s, std::size_t b) { return s.first < b; });
    return found == unitStarts_.end() ? text_.size() : found->second;
  }

  static PangoFontDescription* describe(const SimFonts& fonts, const TextAttributes& a) {
    PangoFontDescription* description = pango_font_description_new();
    const std::string family =
        a.monospace ? fonts.monospacedFamily() : fonts.resolveFamily(a.family);
    pango_font_description_set_family(description, family.c_str());
    pango_font_description_set_weight(description, pangoWeight(a.weight));
    pango_font_description_set_absolute_size(description, a.size * PANGO_SCALE);
    return description;
  }

  void addRun(const SimFonts& fonts, PangoAttrList* list, const TextRun& run) const {
    const std::size_t from = std::min(run.range.location, text_.size());
    const std::size_t to = std::min(run.range.end(), text_.size());
    if (from >= to) return;
    const auto start = unsigned(byteOfUnit_[from]);
    const auto end = unsigned(byteOfUnit_[to]);
    PangoFontDescription* description = describe(fonts, run.attributes);
    insert(list, pango_attr_font_desc_new(description), start, end);
    pango_font_description_free(description);
    const TextAttributes& a = run.attributes;
    insert(list,
           pango_attr_underline_new(a.underline ? PANGO_UNDERLINE_SINGLE : PANGO_UNDERLINE_NONE),
           start, end);
    insert(list, pango_attr_strikethrough_new(a.strikethrough), start, end);
    insert(
        list,
        pango_attr_foreground_new(channel(a.color, 16), channel(a.color, 8), channel(a.color, 0)),
        start, end);
    if (a.background) {
      insert(list,
             pango_attr_background_new(channel(*a.background, 16), channel(*a.background, 8),
                                       channel(*a.background, 0)),
             start, end);
    }
  }

  std::u16string text_;
  std::string utf8_;
  // For each UTF-16 unit (and the end), the byte where its code point starts.
  std::vector<std::size_t> byteOfUnit_;
  // (byte, unit) of every code point's start, in order.
  std::vector<std::pair<std::size_t, std::size_t>> unitStarts_;
  PangoLayout* layout_;
};

}  // namespace

SimTextLayoutEngine::SimTextLayoutEngine(const SimFonts& fonts)
    : fonts_(fonts), context_(fonts.makeContext()) {}

SimTextLayoutEngine::~SimTextLayoutEngine() {
  g_object_unref(context_);
}

std::unique_ptr<TextLayout> SimTextLayoutEngine::layout(const AttributedText& text,
                                                        std::optional<double> width) {
  return std::make_unique<SimTextLayout>(fonts_, context_, text, width);
}

}  // namespace moxel::sim
