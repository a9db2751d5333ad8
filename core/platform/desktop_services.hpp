#pragma once
#include <functional>
#include <string>

#include "core/platform/asio.hpp"

namespace tavrel {

// What the desktop shell offers a window beyond the web view: native dialogs, the clipboard,
// the system browser and desktop notifications. Web host tabs have none of these; their
// windows ask the view instead. Calls are made on the core thread and complete there.
class DesktopServices {
 public:
  virtual ~DesktopServices() = default;
  // A modal yes/no question; true for yes.
  virtual Task<bool> confirm(std::string message) = 0;
  // Asks where to save `text` (suggesting `fileName`) and writes it; false when the user cancelled.
  virtual Task<bool> saveTextAsFile(std::string fileName, std::string text) = 0;
  virtual void copyToClipboard(std::string text) = 0;
  // Opens an http(s), mailto or tel address with the system's default handler.
  virtual void openExternal(std::string url) = 0;
  // True when a notification server answers.
  virtual Task<bool> notificationsAllowed() = 0;
  // Shows a notification as plain text; `activated` runs (on the shell's thread) when the user
  // clicks it, after the window came to the front.
  virtual void notify(std::string title, std::string body, std::function<void()> activated) = 0;
};

}  // namespace tavrel
