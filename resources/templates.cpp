/*
 * Looks up dialog templates by name in a fixed list of pointers to tables defined elsewhere.
 * Template builds on FindTemplate and turns a missing name into a message on stderr and an abort,
 * so its callers need no null check.
 */
#include "resources/templates.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "resources/templates/all.h"

namespace zelta::resources {
namespace {

// A template declared in all.h can be found by name once its address is in this list as well.
const ui::DialogTemplate* const kTemplates[] = {
    &kMainTemplate,     &kMapToolTemplate,  &kAskNameTemplate,    &kAskListTemplate,
    &kSettingsTemplate, &kAskDeadTemplate,  &kMessageBoxTemplate, &kInfoBoxTemplate,
    &kFontTemplate,     &kAppRulesTemplate, &kAppRuleTemplate,
};

}  // namespace

const ui::DialogTemplate* FindTemplate(std::string_view name) {
    // A linear search that returns the first match, so names in the list must differ. The pointer
    // refers to a constant table and stays valid for the whole run.
    for (const ui::DialogTemplate* dialog : kTemplates)
        if (name == dialog->name) return dialog;
    return nullptr;
}

const ui::DialogTemplate& Template(std::string_view name) {
    const ui::DialogTemplate* dialog = FindTemplate(name);
    if (dialog == nullptr) {
        // The view need not end in a null character, which %s requires, hence the copy into a
        // std::string.
        std::fprintf(stderr, "no dialog template \"%s\"\n", std::string(name).c_str());
        std::abort();
    }
    return *dialog;
}

}  // namespace zelta::resources
