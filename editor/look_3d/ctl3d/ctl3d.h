/* ctl3d: the 3-D look of the editor's controls, a module the editor loads by
 * name at run time ("libzeltactl3d.so") and can do without.
 *
 * instance is the program's QApplication, window a QWidget (a dialog); both
 * are passed as void* so that the table of entry points is plain C. Every
 * entry point runs on the GUI thread.
 */
#ifndef ZELTA_CTL3D_H
#define ZELTA_CTL3D_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Kinds of control that CTL3DSUBCLASSDLGEX gives the look, or together. */
#define CTL3D_BUTTONS 0x0001u
#define CTL3D_LISTBOXES 0x0002u
#define CTL3D_EDITS 0x0004u
#define CTL3D_COMBOS 0x0008u
#define CTL3D_STATICTEXTS 0x0010u
#define CTL3D_STATICFRAMES 0x0020u
#define CTL3D_ALL 0xFFFFu

/* Starts the module for the program; returns 1 when it can give the look.
 * Changes nothing on screen: the look comes with the first of the two calls
 * below, as a style that replaces the application's style. */
__attribute__((visibility("default"))) int CTL3DREGISTER(void* instance);
/* Takes the look away from every window: the application's style from
 * before the look is its style again (unless the program has set another
 * one meanwhile), and no object of this module is left, so that the module
 * may be unloaded now. Returns 1. Safe after the application has ended. */
__attribute__((visibility("default"))) int CTL3DUNREGISTER(void* instance);
/* Gives every control of every window, of every kind, the look; returns 1,
 * or 0 before CTL3DREGISTER. */
__attribute__((visibility("default"))) int CTL3DAUTOSUBCLASS(void* instance);
/* Gives the controls of one window and of the windows it owns, of the kinds
 * in flags, the look, in place of what an earlier call gave that window;
 * returns 1, or 0 before CTL3DREGISTER. The window is not kept once it is
 * destroyed. */
__attribute__((visibility("default"))) int CTL3DSUBCLASSDLGEX(void* window, uint32_t flags);

#ifdef __cplusplus
}
#endif

#endif /* ZELTA_CTL3D_H */
