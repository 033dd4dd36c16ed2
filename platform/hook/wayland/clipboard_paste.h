// Pastes text into the focused Wayland window through the seat's clipboard
// (zwlr_data_control_manager_v1, which sway and the other wlroots
// compositors and KWin offer; weston and GNOME do not), and puts the user's
// clipboard back afterwards:
//   1. saves the clipboard: every MIME type its owner offers, with its bytes
//      (at most save_limit bytes in all, within save_timeout for the whole
//      save; an owner that never writes or never closes its pipe ends the
//      save at the deadline, and nothing is changed);
//   2. offers the text (text/plain;charset=utf-8, UTF8_STRING, TEXT, STRING,
//      text/plain) as the clipboard;
//   3. has the caller strike the paste keystroke (strike());
//   4. waits until a program asked for the text and got all of it, up to
//      paste_timeout;
//   5. offers exactly the saved MIME types and bytes as the clipboard again,
//      or empties it when it was empty.
// The clipboard put back is served by this object (Dispatch(), or
// ServeUntilReplaced()) until another program sets the clipboard; when the
// object goes, so does that clipboard. The primary selection is never
// touched. If a program sets the clipboard while the text is offered, its
// clipboard stays and nothing is put back. Nothing of the user's clipboard
// appears in error().
//
// Thread safety: none. One thread makes every call, from the constructor to
// the destructor.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace zelta::hook::wayland {

enum class ClipboardState {
    kReady,          // can paste
    kNoCompositor,   // no WAYLAND_DISPLAY, or nothing accepts there
    kNoDataControl,  // the compositor offers no zwlr_data_control_manager_v1
    kNoSeat,         // it offers no wl_seat
    kLost,           // the connection ended, timed out or the device finished
};

enum class PasteResult {
    kPasted,        // a program asked for the text and got all of it
    kUnavailable,   // not kReady; nothing was done
    kNotSaved,      // the user's clipboard could not be saved; nothing was
                    // changed or struck, and the paster stays kReady unless
                    // the connection ended meanwhile
    kStrikeFailed,  // strike() returned false; the clipboard is back
    kUnasked,       // no program asked for the text by the deadline; the
                    // clipboard is back
    kLost,          // the compositor went or stopped answering once the
                    // text was offered: the text may or may not have arrived,
                    // the user's clipboard may be lost; the state is kLost
};

struct ClipboardOptions {
    // A socket name or absolute path, as WAYLAND_DISPLAY holds; empty: the
    // variable WAYLAND_DISPLAY.
    std::string display;
    // The longest wait for the compositor, and for a reader of what we offer.
    std::chrono::milliseconds timeout{2000};
    // The whole save of the user's clipboard.
    std::chrono::milliseconds save_timeout{500};
    // From the paste keystroke until a program took the text.
    std::chrono::milliseconds paste_timeout{2000};
    // The most bytes of the user's clipboard saved, all MIME types together;
    // a larger clipboard is not saved (kNotSaved).
    std::size_t save_limit = std::size_t{16} << 20;
};

class ClipboardPaste {
  public:
    // Connects and reads the compositor's globals and the seat's clipboard
    // (waits up to the timeout). Never throws; see state() and error().
    explicit ClipboardPaste(ClipboardOptions options = {});
    // Disconnects; a clipboard this object put back goes with it.
    ~ClipboardPaste();
    ClipboardPaste(const ClipboardPaste&) = delete;
    ClipboardPaste& operator=(const ClipboardPaste&) = delete;

    ClipboardState state() const;
    bool available() const { return state() == ClipboardState::kReady; }
    // Why the paster is not kReady, or why the last Paste() did not paste,
    // for a log line; empty when neither.
    const std::string& error() const;

    // Pastes text (as UTF-8; code points that are no scalar values are left
    // out) as described at the top of this file. strike sends the paste
    // keystroke and says whether it went out. REQUIRES: text is not empty.
    PasteResult Paste(std::span<const char32_t> text, const std::function<bool()>& strike);

    // Whether the clipboard is one this object put back and serves.
    bool serving() const;
    // The connection's descriptor, to poll for readability; -1 without a
    // connection. Dispatch() answers what came (a program pasting the
    // clipboard put back) without waiting for more; false unless the paster
    // is kReady and stays so.
    int fd() const;
    bool Dispatch();
    // Serves the clipboard put back until another program replaces it or
    // the compositor goes; returns at once when serving() is false. For a
    // program that ends after it pasted (in a process of its own).
    void ServeUntilReplaced();
    // Frees the connection's objects without a word to the compositor, for
    // the parent after a fork whose child serves the clipboard; the object
    // is kLost afterwards.
    void LetGoWithoutClosing();

  private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

}  // namespace zelta::hook::wayland
