// One open note on the screen: a floating, non-activating window that can take the keyboard,
// with a frosted card holding the header (origin chip, delete and put-away buttons), the
// Markdown editor, the thumbnails of the note's pictures and the footer (edited label, resize
// grip). It is the controller of a kit window: it builds the card and says what each part
// does (the header and footer strips move the window, the grip resizes it with its top-left
// corner held, never below the grip's minimum, the rest of the card feeds the editor); the
// kit window routes the input. What its buttons do is the owner's business.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "capabilities/notes/markdown_editor.h"
#include "capabilities/notes/note_model.h"
#include "capabilities/notes/note_text_lines.h"
#include "core/date.h"
#include "core/image.h"
#include "kit/ui/kit_window.h"
#include "platform/platform.h"
#include "platform/timer_handle.h"
#include "ui/view.h"

namespace moxel {

struct NoteWindowActions {
  std::function<void()> putAway;
  std::function<void()> remove;
  std::function<void()> openOrigin;
  // Asked on a double-click in the text for lines to insert there.
  std::function<std::optional<std::string>()> doubleClick;
  // After every move and resize, window-system space.
  std::function<void(Rect)> frameChanged;
  // The file a picture link names, when the note may show it.
  std::function<std::optional<std::filesystem::path>(const std::string&)> resolvePicture;
  // The picture at a path, loaded; absent when it does not load.
  std::function<std::optional<Image>(const std::filesystem::path&)> loadPicture;
  std::function<void(const std::filesystem::path&)> openPicture;
  // The icon of the application with a bundle identifier; absent when there is none to show.
  std::function<std::optional<Image>(const std::optional<std::string>&)> appIcon;
};

class NoteWindow final {
 public:
  // The edited label is shown afresh this often, without any edit.
  static constexpr double kLabelRefreshSeconds = 30;
  // While a new note's card grows in, it is drawn afresh this often.
  static constexpr double kGrowFrameSeconds = 1.0 / 60;

  NoteWindow(const Platform& platform, TextClipboard& clipboard, std::shared_ptr<NoteModel> model,
             Rect frame, NoteWindowActions actions);
  ~NoteWindow();
  NoteWindow(const NoteWindow&) = delete;
  NoteWindow& operator=(const NoteWindow&) = delete;

  const Uuid& noteID() const { return model_->note().id; }
  NoteModel& model() { return *model_; }
  const NoteModel& model() const { return *model_; }
  Window& window() { return kit_->window(); }
  const Window& window() const { return kit_->window(); }
  MarkdownEditor& editor() { return editor_; }

  // In front regardless of which application is active; with `focus` also the key window.
  void orderFront(bool focus);
  void orderOut();
  // Whether a new note's card is still growing in.
  bool isGrowing() const;
  // Whether a point (window-system space) lies on the visible card.
  bool cardContains(Point point) const;
  // Whether it lies on the visible text, where a double-click adds the carried cards.
  bool textContains(Point point) const;

  // The pointer is over the card: the header shows its two buttons and the card lifts.
  void setHovering(bool hovering);
  bool hovering() const { return hovering_; }

  // The height of the whole text laid out to the editor's width, in points, every line measured;
  // taller than the editor's area, the text scrolls.
  double textContentHeight() const;
  // Whether every line of the text has its laid-out height yet; until then the lines out of
  // view count with an estimate, measured a slice at a time between frames.
  bool allLinesMeasured() const { return lines_.allMeasured(); }
  // How far the text is scrolled up, in points: 0 shows its beginning.
  double scrollOffset() const { return lines_.scrollOffset(); }

  // What the window shows, one line a piece: the chip, each line of text, the thumbnails as
  // last drawn, the label.
  std::vector<std::string> describe() const;
  // The same without the text, for a watcher that tells a long text by the lines that changed:
  // the chip first, then the thumbnails and the label.
  std::vector<std::string> describeAroundText() const;
  // One line of the text as `describe` tells it.
  static std::string describeTextLine(std::u16string_view line);
  // Moves whenever what `describe` tells may have changed (the text edited, other thumbnails or
  // another label drawn), so a watcher looks again only then.
  std::uint64_t shownChanges() const { return shownChanges_; }
  // The content, laid out in the window's size.
  ViewPtr body() const;
  // Shows again what changed (the edited label's time included).
  void refresh();

  // Where the pieces lie, in the window's points (origin top-left, y down).
  struct Layout {
    Rect card, header, chip, deleteButton, putAwayButton, text, thumbnails, footer, grip;
    std::vector<std::pair<Rect, std::filesystem::path>> pictures;
  };
  Layout layout() const;

  // The tags of the parts the kit window routes input to.
  static constexpr const char* kHeaderTag = "note.header";
  static constexpr const char* kFooterTag = "note.footer";
  static constexpr const char* kBodyTag = "note.body";
  static constexpr const char* kTextTag = "note.text";
  static constexpr const char* kChipTag = "note.chip";
  static constexpr const char* kDeleteTag = "note.delete";
  static constexpr const char* kPutAwayTag = "note.putAway";
  static constexpr const char* kGripTag = "note.grip";
  static constexpr const char* kEditedTag = "note.edited";

 private:
  struct Picture {
    std::filesystem::path path;
    Image image;
    Size size;
  };

  std::vector<Picture> pictures() const;
  Layout layoutWith(const std::vector<Picture>& found) const;
  // `label` is the edited label, worked out once per build.
  ViewPtr bodyWith(const Layout& l, const std::vector<Picture>& found,
                   const std::string& label) const;
  // The content for the kit window, with what its parts do.
  ViewPtr build(ViewActions& actions);
  // Over the text, the wheel or the trackpad scrolls it, never past its ends.
  void scrolled(const ScrollEvent& event);
  // The thumbnail at that place of the layout's pictures.
  static std::string pictureTag(std::size_t index);
  // The chip's icon: the desktop's symbol, the application's own icon, or the globe.
  ViewPtr originIcon() const;
  std::int32_t indexAt(Point windowPoint) const;
  // An edit of the text: the note takes the changed bytes, and only the lines the edit touched
  // are laid out again and looked at for pictures.
  void textEdited(TextChange change, TextEdit restyled);
  // The character under the point, whose word a double-click selects.
  std::int32_t characterAt(Point windowPoint) const;
  double maxScrollOffset(const Layout& l) const;
  // Scrolls just enough to bring the caret into view, as a text view does after an edit.
  void revealCaret();
  ViewPtr textBody(const Layout& l) const;
  // The edited label as it reads now.
  std::string footerText() const;
  // Keeps the picture links in step with an edit of [from, from + oldLength), now `newLength`.
  void picturesEdited(TextEdit restyled);

  Scheduler& scheduler_;
  const Clock& clock_;
  std::shared_ptr<NoteModel> model_;
  NoteWindowActions actions_;
  MarkdownEditor editor_;
  // The editor's lines as laid out and measured so far, and how far they are scrolled.
  mutable NoteTextLines lines_;
  // Finds the pictures' targets in the text; its matchers are kept from look to look.
  mutable MarkdownStyler pictureTargets_;
  // The picture links of the text by where they stand, kept in step edit by edit, and the
  // pictures they gave: looked at again only when the links changed or the window is shown
  // afresh, not at every keystroke.
  mutable std::optional<std::vector<MarkdownStyler::PlacedTarget>> pictureLinks_;
  mutable std::optional<std::vector<Picture>> found_;
  // The thumbnails the last refresh drew, as `describe` tells them: telling them needs no new
  // look at the files, however often the window is described.
  std::vector<std::string> shownThumbnails_;
  std::string shownLabel_;
  std::uint64_t shownChanges_ = 0;
  // The edited label's tooltip and the times and zones it was made from: making ICU's date
  // formatter costs more than the rest of a build, and the window is built at every keystroke
  // and every change of hover.
  struct EditedToolTip {
    Date createdAt;
    Date updatedAt;
    std::chrono::seconds createdOffset{};
    std::chrono::seconds updatedOffset{};
    std::string text;
  };
  std::optional<EditedToolTip> editedToolTip_;
  std::unique_ptr<KitWindow> kit_;
  bool hovering_ = false;
  double shownAtSeconds_ = 0;
  bool spliceable_ = true;
  // While the window is on the screen, the edited label is shown afresh.
  TimerHandle labelTimer_;
  // While the card grows in, it is shown afresh every frame.
  TimerHandle growTimer_;
};

}  // namespace moxel
