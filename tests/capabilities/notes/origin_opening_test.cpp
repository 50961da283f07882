#include "capabilities/notes/origin_opening.h"

#include <gtest/gtest.h>

#include <map>

namespace moxel {
namespace {

using Action = OriginOpening::Action;

// A header may say anything: only web addresses and existing plain documents are opened.
TEST(OriginOpeningTest, OpensOnlyWebAddressesAndPlainDocuments) {
  const std::map<std::string, FileKind> files = {
      {"/Users/u/report.txt", FileKind::document},
      {"/Users/u/My Report.pages", FileKind::document},
      {"/Users/u/Projects", FileKind::folder},
      {"/Applications/Calculator.app", FileKind::application},
      {"/Users/u/evil.command", FileKind::document},
      {"/Users/u/evil.sh", FileKind::document},
      {"/Users/u/Tool.APP/", FileKind::folder},
      {"/usr/local/bin/payload", FileKind::executable},
  };
  const auto kindOf = [&](const std::string& path) {
    const auto it = files.find(path);
    return it == files.end() ? FileKind::missing : it->second;
  };
  const std::string editor = "/Applications/TextEdit.app";
  const std::string browser = "/Applications/Safari.app";
  struct Case {
    NoteOrigin::Kind kind;
    std::optional<std::string> url;
    std::optional<std::string> application;
    OriginOpening expected;
  };
  using K = NoteOrigin::Kind;
  const Case cases[] = {
      {K::desktop, std::nullopt, std::nullopt, {Action::openFolder, "/Users/u/Desktop", {}}},
      {K::app,
       "file:///Users/u/report.txt",
       editor,
       {Action::openWithApplication, "file:///Users/u/report.txt", editor}},
      {K::app,
       "file:///Users/u/My%20Report.pages",
       editor,
       {Action::openWithApplication, "file:///Users/u/My%20Report.pages", editor}},
      {K::app,
       "file://localhost/Users/u/Projects",
       editor,
       {Action::reveal, "/Users/u/Projects", {}}},
      {K::app,
       "file:///Applications/Calculator.app",
       editor,
       {Action::reveal, "/Applications/Calculator.app", {}}},
      {K::app,
       "file:///Users/u/evil.command",
       editor,
       {Action::reveal, "/Users/u/evil.command", {}}},
      {K::app, "file:///Users/u/Tool.APP/", editor, {Action::reveal, "/Users/u/Tool.APP/", {}}},
      {K::app,
       "file:///usr/local/bin/payload",
       editor,
       {Action::reveal, "/usr/local/bin/payload", {}}},
      {K::app, "file:///Users/u/gone.txt", editor, {}},
      {K::app, "file://evil.example/share/x.txt", editor, {Action::launchApplication, {}, editor}},
      {K::app, "https://example.com", editor, {Action::launchApplication, {}, editor}},
      {K::app, "file:///Users/u/report.txt", std::nullopt, {}},
      {K::web,
       "https://example.com/a?b=c",
       browser,
       {Action::openWithApplication, "https://example.com/a?b=c", browser}},
      {K::web, "http://example.com", std::nullopt, {Action::openAddress, "http://example.com", {}}},
      {K::web,
       "HTTPS://example.com",
       std::nullopt,
       {Action::openAddress, "HTTPS://example.com", {}}},
      {K::web, "javascript:alert(1)", browser, {}},
      {K::web, "ssh://host", browser, {}},
      {K::web, "x-apple.systempreferences:com.apple.preference", std::nullopt, {}},
      {K::web, "https://exa mple.com", browser, {}},
      {K::web, "https:///etc/passwd", browser, {}},
      {K::web, "file:///Users/u/evil.sh", browser, {Action::reveal, "/Users/u/evil.sh", {}}},
      {K::web,
       "file:///Users/u/report.txt",
       browser,
       {Action::openWithApplication, "file:///Users/u/report.txt", browser}},
      {K::web, std::nullopt, browser, {}},
  };
  for (const Case& c : cases) {
    NoteOrigin origin;
    origin.kind = c.kind;
    origin.url = c.url;
    EXPECT_EQ(planOriginOpening(origin, c.application, "/Users/u/Desktop", kindOf), c.expected)
        << c.url.value_or("(none)");
  }
}

TEST(OriginOpeningTest, FilePathsOfFileURLs) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"file:///a/b%20c.txt", "/a/b c.txt"},
      {"file:/a/b", "/a/b"},
      {"FILE:///a", "/a"},
      {"file:///a/b?x#y", "/a/b"},
      {"file:///a/%00b", std::nullopt},
      {"file:///a/%zz", std::nullopt},
      {"file://host/a", std::nullopt},
      {"https://a/b", std::nullopt},
      {"file:", std::nullopt},
  };
  for (const auto& [url, path] : cases) EXPECT_EQ(filePathOfURL(url), path) << url;
}

}  // namespace
}  // namespace moxel
