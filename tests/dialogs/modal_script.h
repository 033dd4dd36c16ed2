// Drives a chain of modal dialogs: each step waits until its dialog is the
// one in front (the active modal window), acts on it as the user would, and
// hands on to the next step once the action has run. The program's code runs its modal loops as in
// use; the script's timer is served inside them.
//
// If a step finds nothing to do for a long time (a dialog that never came),
// the script closes the modal window in front so that the test cannot hang,
// and records the step that was stuck.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/window_ops.h"

namespace zelta::testing {

class ModalScript {
  public:
    // ready() tells whether the step's dialog is there; act() then runs on
    // its own, outside the script's timer, so that a modal loop it starts
    // does not hold the script up.
    using Ready = std::function<bool()>;
    using Act = std::function<void()>;

    ModalScript() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start();
    }

    ModalScript& Then(std::string what, Ready ready, Act act) {
        steps_.push_back({std::move(what), std::move(ready), std::move(act)});
        since_ = std::chrono::steady_clock::now();
        return *this;
    }

    // Acts on the open dialog built from template_name once it is in front
    // (once it is shown, for a box that leaves the keyboard where it is).
    ModalScript& On(const char* template_name, std::string what,
                    std::function<void(ui::Dialog&)> action, bool in_front = true) {
        return Then(
            std::string(template_name) + ": " + what,
            [template_name, in_front] {
                ui::Dialog* dialog = ui::FindDialog(template_name);
                return dialog != nullptr && (!in_front || InFront(dialog));
            },
            [template_name, action] {
                if (ui::Dialog* dialog = ui::FindDialog(template_name)) action(*dialog);
            });
    }

    // Acts on the open file dialog once it is in front.
    ModalScript& OnFileDialog(std::string what, std::function<void(QFileDialog&)> action) {
        return Then(
            "file dialog: " + what,
            [] {
                QFileDialog* dialog = OpenFileDialog();
                return dialog != nullptr && InFront(dialog);
            },
            [action] {
                if (QFileDialog* dialog = OpenFileDialog()) action(*dialog);
            });
    }

    bool Done() const { return steps_.empty() && !acting_; }
    // The step that got stuck and those after it; empty when all ran.
    std::string Left() const {
        std::string left = stuck_;
        for (const auto& step : steps_) left += (left.empty() ? "" : "; ") + step.what;
        return left;
    }

    static QFileDialog* OpenFileDialog() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog != nullptr && dialog->isVisible()) return dialog;
        }
        return nullptr;
    }

    // Whether window is the modal window in front, the one that takes input.
    static bool InFront(QWidget* window) {
        return window->isVisible() && QApplication::activeModalWidget() == window;
    }

  private:
    struct Named {
        std::string what;
        Ready ready;
        Act act;
    };

    void Tick() {
        if (unblocking_) {
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                modal->reject();
            }
            return;
        }
        // The last action has not run yet, or has not come back: it may
        // still be closing the dialog that the next step would find.
        if (steps_.empty() || acting_) return;
        if (steps_.front().ready()) {
            Act act = std::move(steps_.front().act);
            steps_.pop_front();
            acting_ = true;
            QTimer::singleShot(0, [this, act] {
                acting_ = false;
                act();
            });
            since_ = std::chrono::steady_clock::now();
            return;
        }
        if (std::chrono::steady_clock::now() - since_ < std::chrono::seconds(20)) return;
        // Stuck: give up the rest, and from now on close every modal window
        // that comes to the front.
        stuck_ = "stuck at " + steps_.front().what;
        unblocking_ = true;
    }

    QTimer timer_;
    std::deque<Named> steps_;
    std::string stuck_;
    bool acting_ = false;
    bool unblocking_ = false;
    std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
};

}  // namespace zelta::testing
