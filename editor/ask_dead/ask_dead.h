// ASKDEAD: asks for the follow-up map of a dead key and its default text.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

namespace zelta::app {

class AskDead : public ui::Dialog {
    Q_OBJECT

  public:
    // The fields start with name and default_text, cut to what OK can read
    // back (15 and 62 characters); the fields take no more than that either.
    AskDead(QWidget* owner, std::string name, std::string default_text);

    // After Execute(): the name typed, empty unless the user confirmed with
    // OK; the default text (meaningful only with a name).
    const std::string& Name() const { return name_; }
    const std::string& DefaultText() const { return default_text_; }

  protected:
    void SetupWindow() override;
    void Ok() override;

  private:
    std::string name_;
    std::string default_text_;
};

}  // namespace zelta::app
