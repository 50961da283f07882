// A simulated text editor: one window with one text input that takes keys as a real one does.
// What is typed goes in at the selection and Return breaks the line in a text area. Command-V
// inserts the pasteboard's text at the selection, or an image as an attachment (an object
// replacement character in the value and an image element inside the field, as the platform's
// text views show one); Right Arrow collapses a selection to its end. A field can take images,
// read them and leave them (a web page's text box), or look for text only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/sim/apps/sim_app.h"

namespace moxel::sim {

enum class SimImagePaste {
  // An image or a file goes in as an attachment.
  attaches,
  // The image is read and the field stays as it was: the page behind a browser's text box
  // gets the paste and does nothing with it.
  readsAndIgnores,
  // Only text is looked for; an image is never read, as in a plain native text field.
  ignores,
};

struct SimTextEditorConfig {
  std::string bundleIdentifier = "com.apple.TextEdit";
  std::string name = "TextEdit";
  Rect window{80, 80, 560, 380};
  std::string windowTitle = "Untitled";
  // A text area in a scroll area, else a one-line text field in a group.
  bool multiline = true;
  // Where the field lies; absent: it fills the window below the title bar (a text area) or
  // runs along its top (a text field).
  std::optional<Rect> field{};
  std::string text{};
  // In UTF-16 units, as the platform counts; absent: the caret after the text.
  std::optional<TextRange> selection{};
  SimImagePaste images = SimImagePaste::attaches;
  SimPasteReading reads{};
  bool frontmost = false;
};

class SimTextEditor final : public SimApp {
 public:
  SimTextEditor(SimAppServices services, SimTextEditorConfig config);

  SimNodeId field() const { return field_; }
  AccessibilityElement fieldElement() const { return ax_.element(field_); }
  // The field's parent: the scroll area or the group around the field.
  SimNodeId container() const { return container_; }
  Rect fieldFrame() const { return frame_; }

  std::string text() const;
  TextRange selection() const;
  // Attachments in the field, oldest first: their descriptions (file names, or "image").
  const std::vector<std::string>& attachments() const { return attachments_; }
  // The bytes of each image pasted in as an attachment, oldest first, as read from the
  // pasteboard (PNG or TIFF), so a test can see which picture arrived.
  const std::vector<Bytes>& pastedImages() const { return pastedImages_; }
  // Pastes that changed the field.
  int pastes() const { return pastes_; }
  // Replaces the text and selection, as the user's typing would.
  void setText(const std::string& text, std::optional<TextRange> selection = std::nullopt);
  void select(TextRange range);

 private:
  void keyDown(const InputEvent& event) override;
  // What the keyboard typed goes in at the selection.
  void type(std::string_view typed);
  void paste();
  void insert(std::string_view utf8);
  // `picture` empty for a file, which shows as an icon with its name.
  void attach(std::string description, Image picture = {}, Size pointSize = {});
  void store(const std::string& text, TextRange selection);
  // Draws the text with each attachment in its place, as the window shows it.
  void redraw(const std::string& text);

  struct Attachment {
    std::string description;
    Image picture;
    Size pointSize;
  };

  SimTextEditorConfig config_;
  Rect frame_;
  SimNodeId container_ = 0;
  SimNodeId field_ = 0;
  std::vector<std::string> attachments_;
  std::vector<Bytes> pastedImages_;
  // In the order they were attached; the n-th attachment character of the text shows the n-th.
  std::vector<Attachment> shown_;
  int pastes_ = 0;
};

}  // namespace moxel::sim
