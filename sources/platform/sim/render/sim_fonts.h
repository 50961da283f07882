// The simulated process's fonts. A real process registers its bundled faces with the system for
// itself only; here each SimFonts is such a process: its own fontconfig configuration (the
// machine's fonts plus what the application registered) behind its own pango font map, so two
// simulated runs, or two tests, never see each other's registrations. Text is measured and
// drawn through it alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/system_log.h"
#include "ui/text_measurer.h"
#include "ui/view_style.h"

// The C libraries' own spellings of their opaque types, so this header needs none of theirs.
typedef struct _FcConfig FcConfig;
typedef struct _PangoFontMap PangoFontMap;
typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace moxel::sim {

class SimFonts {
 public:
  // The interface's own family, which the application ships.
  static constexpr std::string_view kInterfaceFamily = "Barlow";
  // The faces the interface asks for by weight.
  static constexpr std::string_view kInterfaceFaces[] = {"Barlow-Regular", "Barlow-Medium",
                                                         "Barlow-SemiBold"};

  // The machine's fonts only; nothing of the application's is registered yet.
  SimFonts();
  ~SimFonts();
  SimFonts(const SimFonts&) = delete;
  SimFonts& operator=(const SimFonts&) = delete;

  // Registers every ".ttf" file in the "fonts" folder of the application's resources for this
  // process, and answers the family the interface is drawn with: "Barlow" when its faces are
  // there, otherwise the machine's sans-serif family standing in, which is logged in one line.
  // Faces of the family that are missing are logged too: the nearest one stands in for them.
  std::string registerBundledFonts(const std::filesystem::path& resourcesFolder, SystemLog& log);

  // The family the interface font is drawn with (the stand-in until Barlow is registered).
  const std::string& interfaceFamily() const { return interfaceFamily_; }
  // The family of the system font, which a view names with an empty family.
  const std::string& systemFamily() const { return systemFamily_; }
  // The family of the system's monospaced font, which code is drawn in.
  const std::string& monospacedFamily() const { return monospacedFamily_; }
  // The family that draws `requested`: itself when this process has it, the interface
  // stand-in for the interface family, the system font for any other.
  std::string resolveFamily(std::string_view requested) const;

  // Rises whenever registration changes what text looks like, so caches of measured or shaped
  // text know to start again.
  std::uint64_t generation() const { return generation_; }

  // Sets up `layout` to show `text` in `style`, wrapping or cutting it at `width` points when
  // given. Measuring and drawing both go through here so they agree on every line break.
  void configureLayout(PangoLayout* layout, std::string_view text, const TextStyle& style,
                       std::optional<double> width) const;
  // A context for laying out text in points, with hinting off: glyph positions then do not
  // depend on the scale text is drawn at, so what layout measured is what is drawn.
  PangoContext* makeContext() const;

 private:
  bool hasFamily(std::string_view family) const;

  FcConfig* config_ = nullptr;
  PangoFontMap* fontMap_ = nullptr;
  std::string systemFamily_;
  std::string interfaceFamily_;
  std::string monospacedFamily_;
  std::set<std::filesystem::path> registered_;
  mutable std::map<std::string, bool, std::less<>> familyKnown_;
  std::uint64_t generation_ = 0;
};

// Measures text with the process's fonts, the way the views will draw it.
class SimTextMeasurer final : public TextMeasurer {
 public:
  explicit SimTextMeasurer(const SimFonts& fonts);
  ~SimTextMeasurer() override;
  SimTextMeasurer(const SimTextMeasurer&) = delete;
  SimTextMeasurer& operator=(const SimTextMeasurer&) = delete;

  Size measure(std::string_view text, const TextStyle& style,
               std::optional<double> maxWidth) override;

 private:
  struct Key {
    std::string text;
    TextStyle style;
    std::optional<double> maxWidth;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };

  const SimFonts& fonts_;
  PangoContext* context_ = nullptr;
  PangoLayout* layout_ = nullptr;
  std::uint64_t generation_ = 0;
  // Windows measure the same few texts on every frame.
  std::unordered_map<Key, Size, KeyHash> cache_;
};

}  // namespace moxel::sim
