// Finding a program's window by its title on a private X server without a
// window manager, where top-level windows stay children of the root.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace zelta::e2e {

// The window named name among the root's children, or 0.
inline Window FindNamedWindow(Display* display, const std::string& name) {
    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && found == 0; ++i) {
            char* window_name = nullptr;
            if (XFetchName(display, children[i], &window_name) && window_name != nullptr) {
                if (name == window_name) found = children[i];
                XFree(window_name);
            }
        }
        if (children != nullptr) XFree(children);
    }
    return found;
}

}  // namespace zelta::e2e
