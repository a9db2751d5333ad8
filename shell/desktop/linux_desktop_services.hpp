#pragma once
#include <string>

#include "core/platform/desktop_services.hpp"

namespace tavrel {

// Where a save dialog opens: the user's documents folder, else the home folder.
std::string documentsFolder();

// The desktop's services on Linux: GTK dialogs for confirm and save, the GDK clipboard, the
// system's default handler for links and libnotify for notifications. Called on the core
// thread; the work runs on the GTK thread and the answers come back to the caller's executor.
class LinuxDesktopServices final : public DesktopServices {
 public:
  Task<bool> confirm(std::string message) override;
  Task<bool> saveTextAsFile(std::string fileName, std::string text) override;
  void copyToClipboard(std::string text) override;
  void openExternal(std::string url) override;
  Task<bool> notificationsAllowed() override;
  void notify(std::string title, std::string body, std::function<void()> activated) override;
};

}  // namespace tavrel
