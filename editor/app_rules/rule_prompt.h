// APPRULE: the prompt for one application rule, its pattern and its map.
//
// The pattern is typed, or taken from the next application that gets the
// focus ("Next window you focus"): the prompt notes how often the library has
// seen the focus go to another application (ZeltaLastApplication), asks again
// on a timer, and takes that application's class (its instance when it has no
// class) once the count grows, then comes back to the front. The map is one of
// the loaded maps, not of a dead key, or "<off>".
//
// OK hands the pattern to the check it was given; a refused pattern is told
// in a message box and the prompt stays, with the pattern to correct.
//
// Thread safety: GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "editor/commands/outcome.h"
#include "platform/ui/dialog.h"

namespace zelta::app {

class RulePrompt : public ui::Dialog {
    Q_OBJECT

  public:
    // What refuses a pattern: an outcome that Tells() (its message is shown).
    using Check = std::function<Outcome(const std::string& pattern)>;

    // The fields start with pattern and value (a map that is not listed
    // chooses the first map, else "<off>").
    RulePrompt(QWidget* owner, std::string pattern, std::string value, Check check);

    // After Execute(): what OK accepted; both empty unless the user confirmed.
    const std::string& Pattern() const { return pattern_; }
    const std::string& Value() const { return value_; }

  protected:
    void SetupWindow() override;
    void Ok() override;
    void Timer(int timer_id) override;

  private:
    void FillMaps();
    void StartPick();
    void TakePicked();

    std::string pattern_;
    std::string value_;
    Check check_;
    std::uint32_t focus_count_ = 0;  // ZeltaLastApplication's count when the pick began
};

}  // namespace zelta::app
