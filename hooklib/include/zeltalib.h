/* zeltalib: the keystroke translation library.
 *
 * Conventions:
 *  - Texts are zero-terminated byte strings in Windows-1252. Buffers passed in
 *    belong to the caller; CODE, STRCODE and STRDECODE change them in place and
 *    return them.
 *  - The name MAPBYINDEX returns belongs to the library and stays valid until
 *    the next LOADMAPS or UNINSTALL; copy what you keep.
 *  - Flags are bytes, 0 off and anything else on.
 *  - No function reports failure other than by its result; none shows a
 *    message. Exports called before INSTALL work on an empty table.
 *
 * Thread safety: every function may be called from any thread. Calls are
 * serialised by one library-wide lock, which KEYBOARDHOOK also takes.
 */
#ifndef ZELTALIB_H
#define ZELTALIB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define ZELTA_EXPORT __attribute__((visibility("default")))
#else
#define ZELTA_EXPORT
#endif

/* Window handle as given to INSTALL: a window registered with
 * ZeltaRegisterWindow (zelta_keyboard.h), or 0 for none. */
typedef uint16_t ZeltaWindow;

/* The capture notification posted to the editor window: command 101 with
 * notification code 2 in the high word of the second parameter. */
#define ZELTA_WM_COMMAND 0x0111u
#define ZELTA_WM_CHAR 0x0102u
#define ZELTA_CAPTURE_ID 101u
#define ZELTA_CAPTURE_LPARAM 0x00020000u

/* Version stamp shared with the editor. */
ZELTA_EXPORT uint32_t GETZELTAVERSION(void);

/* Loads every map from the file, selects the saved map and installs the
 * keyboard hook. A second call while installed does nothing. */
ZELTA_EXPORT void INSTALL(ZeltaWindow editor, const char* config_file);
/* Removes the hook, writes the current map to ZELTA/Selected, frees the maps.
 * Does nothing when not installed. */
ZELTA_EXPORT void UNINSTALL(void);

ZELTA_EXPORT void LOADMAPS(void);
ZELTA_EXPORT void LOADAMAP(uint8_t map);
ZELTA_EXPORT void SELECTMAP(uint8_t map);

/* REQUIRES: destination has room for 8 bytes. */
ZELTA_EXPORT char* CODE(char* destination, uint8_t scan, uint8_t modifiers);
/* 0 and both outputs written for a valid key code, -1 otherwise. */
ZELTA_EXPORT int16_t DECODE(const char* key_code, uint8_t* scan, uint8_t* modifiers);

/* Captured modifier bits * 256 + captured scan byte. */
ZELTA_EXPORT uint16_t GETSCAN(void);
ZELTA_EXPORT void SETDEMO(uint8_t flag);
ZELTA_EXPORT void SETSILENT(uint8_t flag);

ZELTA_EXPORT const char* MAPBYINDEX(uint8_t map);
ZELTA_EXPORT uint8_t INDEXBYMAP(const char* name);
ZELTA_EXPORT uint8_t GETLOADEDMAPS(void);
ZELTA_EXPORT uint8_t GETSELECTED(void);

/* Escapes backslashes and spaces in place; the empty text when the result
 * would not fit capacity bytes. */
ZELTA_EXPORT char* STRCODE(char* text, int16_t capacity);
/* Undoes STRCODE and reads digit escapes, in place. */
ZELTA_EXPORT char* STRDECODE(char* text);

/* What GETSTATUS reports, by its number. Each gives 1 or 0. */
enum ZeltaStatus {
    /* A selector hotkey switched the map since the last read; the read
     * clears the flag. */
    ZELTA_STATUS_MAP_CHANGED = 0,
    /* The hook is installed and its keyboard backend is working; the reason
     * when it is not comes from ZeltaKeyboardError(). */
    ZELTA_STATUS_KEYBOARD_WORKING = 1,
    ZELTA_STATUS_CAPTURE = 2,          /* capture mode is on */
    ZELTA_STATUS_SILENT = 3,           /* silent mode is on */
    ZELTA_STATUS_DEAD_KEY_PENDING = 4, /* a dead key waits for its follow-up key */
    /* An application rule made another map current as the focus moved (read
     * and cleared): what a program shows of the current map is out of date,
     * but nobody chose anything, so nothing is announced. */
    ZELTA_STATUS_RULE_SWITCHED = 5
};

/* number is a ZeltaStatus; any other number gives 0. */
ZELTA_EXPORT uint8_t GETSTATUS(uint8_t number);

/* Library exit: uninstalls when still installed. Returns 1. */
ZELTA_EXPORT uint16_t WEP(uint16_t exit_code);

/* The hook procedure: -1 swallows the keystroke, anything else is the next
 * hook's result. key_data is the keystroke word: bits 16-23 scan code, bit 24
 * extended, bit 29 Alt held, bit 31 released. */
ZELTA_EXPORT int32_t KEYBOARDHOOK(int16_t code, uint16_t virtual_key, uint32_t key_data);

#ifdef __cplusplus
}
#endif

#endif /* ZELTALIB_H */
