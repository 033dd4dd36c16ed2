/* zelta_keyboard: choosing and driving the keyboard backend of zeltalib, and
 * the windows that receive what the hook posts.
 *
 * These functions are not part of the library's numbered interface; they let
 * a host program pick the backend before INSTALL, give the hook somewhere to
 * post the capture notification, and drive the simulated keyboard in tests.
 * All of them are thread-safe.
 */
#ifndef ZELTA_KEYBOARD_H
#define ZELTA_KEYBOARD_H

#include <stddef.h>
#include <stdint.h>

#include "zeltalib.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Chooses the backend that the next INSTALL starts: "auto" (X11 when an X
 * display is there and the session is not Wayland, evdev otherwise), "x11",
 * "evdev" or "sim". Returns 0 on success, -1 for an unknown name or a backend
 * not built into this library (for evdev: its module libzeltaevdev.so is not
 * installed). Takes effect at the next INSTALL. Choosing "evdev" by name
 * loads its module at once ("auto" at the INSTALL that picks evdev); a module
 * that cannot be loaded or is of another build is told by INSTALL, through
 * ZeltaKeyboardError. */
ZELTA_EXPORT int ZeltaSelectKeyboard(const char* name);

/* Name of the backend in use ("x11", "evdev", "sim"), or of the one the next
 * INSTALL will try. The text is a constant of the library: it stays valid and
 * unchanged for as long as the library is loaded. */
ZELTA_EXPORT const char* ZeltaKeyboardName(void);

/* Why the hook is not working, for a person to read: empty when it works.
 * The text stays valid and unchanged until the next INSTALL or UNINSTALL,
 * whatever other threads call meanwhile; a later call may return another
 * text (when the keyboard is lost, say). */
ZELTA_EXPORT const char* ZeltaKeyboardError(void);

/* The keyboard layout the backend types with and where it was read, for a
 * person ("de(nodeadkeys) from sway (keyboard ...)"); "" when the backend
 * chooses none (X11 types with the server's layout) or the keyboard is not
 * working. The status listener hears of a change. The text stays valid and
 * unchanged until the next INSTALL or UNINSTALL. */
ZELTA_EXPORT const char* ZeltaKeyboardLayout(void);

/* Receives a message posted to a registered window. Called on the hook's
 * thread, with the library's lock held: it must return quickly and must not
 * call back into the library (queue the message to your own thread). */
typedef void (*ZeltaWindowProc)(void* context, uint32_t message, uint32_t wparam, uint32_t lparam);

/* Registers a window; returns its handle (never 0), or 0 when no slot is free. */
ZELTA_EXPORT ZeltaWindow ZeltaRegisterWindow(ZeltaWindowProc proc, void* context);
ZELTA_EXPORT void ZeltaUnregisterWindow(ZeltaWindow window);

/* Hears that GETSTATUS(ZELTA_STATUS_MAP_CHANGED) or
 * GETSTATUS(ZELTA_STATUS_KEYBOARD_WORKING) may have changed: a selector
 * hotkey switched the map, or the keyboard backend stopped or started
 * working. Called on the hook's or the backend's thread, possibly with the
 * library's lock held: it must return at once and must not call into the
 * library (write to a pipe and read the status on your own thread), so that
 * a program can wait for changes instead of polling. */
typedef void (*ZeltaStatusProc)(void* context);

/* Sets the one status listener (NULL for none). Once it returns, the
 * previous listener is not called any more. */
ZELTA_EXPORT void ZeltaSetStatusListener(ZeltaStatusProc proc, void* context);

/* --- Texts ------------------------------------------------------------------ */

/* The encodings of a configuration file's texts. A file is UTF-8 when it
 * begins with the UTF-8 byte order mark or its section ZELTA holds
 * Encoding=UTF-8; every other file is Windows-1252. */
enum ZeltaEncoding { ZELTA_ENCODING_WINDOWS_1252 = 0, ZELTA_ENCODING_UTF8 = 1 };

/* The encoding of the texts of the maps loaded last: of the names MAPBYINDEX
 * gives and INDEXBYMAP takes. Windows-1252 before the first LOADMAPS. In a
 * UTF-8 file a name of 15 characters may take up to 60 bytes. */
ZELTA_EXPORT int ZeltaTextEncoding(void);

/* STRDECODE for a stored text of that encoding, in place (the text never
 * grows). In UTF-8 a digit escape stands for the Windows-1252 character of
 * its byte, written in UTF-8, and "\u{H}" (one to six hex digits) for that
 * code point. STRDECODE is ZeltaDecodeText(text, ZELTA_ENCODING_WINDOWS_1252). */
ZELTA_EXPORT char* ZeltaDecodeText(char* text, int encoding);

/* --- Application rules ----------------------------------------------------- */

/* Tells the library which application has the focus, as a backend does by
 * itself (on X11 the instance and class of WM_CLASS, on Wayland the app id;
 * NULL for a name not known): the first rule of section Applications that
 * matches either name makes its map current, and when none does, the map the
 * user chose is current again. Another window of the application that had the
 * focus changes nothing. For the simulated keyboard and for tests. */
ZELTA_EXPORT void ZeltaSetFocusedApplication(const char* instance, const char* class_name);

/* The pattern of the rule that made the current map current, copied into out
 * (cut to capacity - 1 bytes and terminated); "" when the map is the one the
 * user chose (also once the user chose a map in the ruled application).
 * Returns the bytes copied. */
ZELTA_EXPORT int ZeltaCurrentRule(char* out, int capacity);

/* The map the user chose (a selector, SELECTMAP, the saved number), which
 * UNINSTALL saves: GETSELECTED's map unless a rule gave another. */
ZELTA_EXPORT uint8_t ZeltaChosenMap(void);

/* Whether the keyboard backend in use learns which application has the
 * focus, as the rules need: 1 when it does (X11; Wayland compositors that
 * list their windows to programs: sway, Hyprland, labwc, river, Wayfire), 0
 * when it cannot (KDE Plasma and GNOME on Wayland, the text console, a
 * compositor that went away). 1 while the hook is not installed or the
 * keyboard cannot be reached (ZeltaKeyboardError says why then). */
ZELTA_EXPORT int ZeltaFocusFollowed(void);

/* Why the loaded application rules are not followed, for a person to read
 * once (the desktop's name and what it lacks); "" when ZeltaFocusFollowed()
 * is 1 or the loaded file has no rule. The text stays valid and unchanged
 * until the next INSTALL or UNINSTALL. */
ZELTA_EXPORT const char* ZeltaFocusError(void);

/* The application other than this process's that had the focus last, as the
 * backend reported it (or ZeltaSetFocusedApplication): its instance and class
 * copied into the buffers, each cut to its capacity - 1 bytes and terminated
 * ("" for a name not known; a null buffer or a capacity below 1 is left
 * alone). Returns how many times the focus has gone to such an application
 * since the library was loaded (0: never, both names ""), so that a host can
 * wait for the next one: another window of the same application counts
 * nothing, coming back to it from this process counts once more. A focus on
 * no application (no name at all) is not counted. */
ZELTA_EXPORT uint32_t ZeltaLastApplication(char* instance, int instance_capacity, char* class_name,
                                           int class_capacity);

/* --- Typing a text without the hook ---------------------------------------- */

/* What ZeltaTypeText did. */
enum ZeltaTypeResult {
    ZELTA_TYPED_ALL = 0,    /* every character was typed */
    ZELTA_TYPED_PART = 1,   /* some characters typed nothing; the message names them */
    ZELTA_TYPED_NOTHING = 2 /* nothing was typed: an empty text, invalid UTF-8, only
                               characters that type nothing, no way to the focused window;
                               or the compositor was lost while typing and the text may
                               be cut */
};

/* Types the length bytes of a UTF-8 text (a NUL among them is a control)
 * into the focused window the way the keyboard types:
 * "x11" (XTest on DISPLAY), "wayland" (the compositor's virtual keyboard on
 * WAYLAND_DISPLAY; where the compositor offers none, a uinput keyboard with
 * Ctrl+Shift+U for what the layout lacks), "evdev" (a uinput keyboard, the
 * Unicode entry MIRLA_UNICODE_INPUT chooses), or "auto" (x11 in an X
 * session, wayland where WAYLAND_DISPLAY is set, else evdev). Needs neither
 * INSTALL nor any grab, takes no lock of the library, and returns once the
 * text is out (every wait on a compositor ends after 2 s). Controls other
 * than Backspace, Tab, Return (LF and CR) and Escape type nothing. message
 * may be NULL; else it receives lines for a person (the way taken when it is
 * not the first choice and why, what failed, the characters that typed
 * nothing as U+XXXX), cut to capacity - 1 bytes and terminated. Returns a
 * ZeltaTypeResult, or -1 for a keyboard name not known (nothing typed). */
ZELTA_EXPORT int ZeltaTypeText(const char* keyboard, const char* utf8, size_t length, char* message,
                               int capacity);

/* --- The simulated keyboard ("sim") --------------------------------------- */

/* What the hook did on the simulated platform, in order. The capture
 * notification goes to the registered editor window instead. */
enum ZeltaSimOp {
    ZELTA_SIM_CHAR = 1,  /* a character typed into the focus window; value = its
                            Unicode code point (a Windows-1252 byte's character) */
    ZELTA_SIM_YIELD = 3, /* Yield */
    ZELTA_SIM_PASS = 4   /* CallNextHookEx; the simulated next hook returns 0 */
};
typedef void (*ZeltaSimSink)(void* context, int op, uint32_t value);

/* Receives every operation of the sim backend; NULL to stop. */
ZELTA_EXPORT void ZeltaSimSetSink(ZeltaSimSink sink, void* context);
/* The result GetKeyState gives for a virtual-key code (bit 15 down, bit 0
 * toggled). */
ZELTA_EXPORT void ZeltaSimSetKeyState(uint8_t virtual_key, int16_t state);
/* Whether a window has the keyboard focus (1 at start). */
ZELTA_EXPORT void ZeltaSimSetFocus(int has_focus);

#ifdef __cplusplus
}
#endif

#endif /* ZELTA_KEYBOARD_H */
