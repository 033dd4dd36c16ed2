// Marks a stretch of code in which a control's state changes by program, so
// that its signal handlers report nothing to the dialog.
#pragma once

namespace zelta::ui {

class ProgrammaticChange {
  public:
    explicit ProgrammaticChange(int& depth) : depth_(depth) { ++depth_; }
    ~ProgrammaticChange() { --depth_; }
    ProgrammaticChange(const ProgrammaticChange&) = delete;
    ProgrammaticChange& operator=(const ProgrammaticChange&) = delete;

  private:
    int& depth_;
};

}  // namespace zelta::ui
