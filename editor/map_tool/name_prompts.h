// The map tool's two prompts: ASKNAME asks for a name, ASKLIST lets the user
// pick one of a list of names. Both run modally and hand their answer back
// only on OK.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

namespace zelta::app {

// Shows prompt above an empty name field (at most kTypedNameLength
// characters can be typed). Returns the text typed when the user confirms
// with OK, the empty text when they go "< Back".
std::string AskNameWithPrompt(QWidget* owner, const std::string& prompt);

// Shows prompt above the names, sorted, the first one selected. Returns the name selected when the
// user confirms with OK, the empty text when none is selected or they go
// "< Back". Names are carried whole, however long.
std::string AskFromListWithPrompt(QWidget* owner, const std::string& prompt,
                                  const std::vector<std::string>& names);

// How many characters a user can type as a map name.
inline constexpr int kTypedNameLength = 15;

}  // namespace zelta::app
