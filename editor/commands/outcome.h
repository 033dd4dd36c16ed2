// What a command leaves for its window to show: a message box or an info
// box, the write-failure notice, a new text in the replacement text field,
// and the views it left out of date. The window shows them in that order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/commands/view_part.h"

namespace zelta::app {

// The message box: ShowMessageBox(caption, text, buttons).
struct MessageBoxText {
    std::string caption;
    std::string text;
    std::string buttons;  // comma-separated captions
    bool operator==(const MessageBoxText&) const = default;
};

// The info box: ShowInfoBox(text, milliseconds).
struct InfoBoxText {
    std::string text;
    std::uint16_t milliseconds = 0;
    bool operator==(const InfoBoxText&) const = default;
};

struct Outcome {
    std::optional<MessageBoxText> message;
    std::optional<InfoBoxText> info;
    // A write failed where the user would otherwise believe the change made,
    // and no notice has told of it yet: the window shows the notice.
    bool write_failed = false;
    // The replacement text field shows this text.
    std::optional<std::string> text;
    // The main window redraws these parts, in order.
    std::vector<ViewPart> refresh;
    // The library reloaded every map: the map tool refills its list and the
    // main window redraws all of itself.
    bool maps_reloaded = false;

    // Whether the command refused or was stopped by something it tells.
    bool Tells() const { return message.has_value() || info.has_value(); }
};

}  // namespace zelta::app
