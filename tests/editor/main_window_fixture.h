// A main window on a configuration file of the test's own, with the hook
// library on the simulated keyboard.
#pragma once

#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/dialogs/info_box.h"
#include "editor/dialogs/message_box.h"
#include "editor/look_3d/look_3d.h"
#include "editor/main_window/main_window.h"
#include "platform/ui/list_box.h"
#include "platform/ui/window_ops.h"
#include "tests/support/scratch_folder.h"
#include "zelta_keyboard.h"
#include "zeltalib.h"

namespace zelta::app::testing {

using zelta::testing::ScratchFolder;
using zelta::testing::WriteFile;

// The texts of a list box, in order.
inline std::vector<std::string> Rows(const ui::ListBox& list) {
    std::vector<std::string> rows;
    for (int i = 0; i < list.Count(); ++i) rows.push_back(list.Text(i));
    return rows;
}

// Runs action once the next modal loop (a message or info box) is running,
// unless the returned timer has gone by then.
[[nodiscard]] inline std::unique_ptr<QTimer> WhenModal(std::function<void()> action) {
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, action);
    timer->start(0);
    return timer;
}

// Presses button i of the message box that is open.
inline void PressMessageBoxButton(int i) {
    if (ui::Dialog* box = ui::FindDialog(kMessageBoxTemplate)) {
        box->Notify(kFirstButtonId - 1 + i, ui::kBnClicked);
    }
}

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ui::SetBeepHandler([this](unsigned) { ++beeps_; });
        ASSERT_EQ(ZeltaSelectKeyboard("sim"), 0);
    }
    void TearDown() override {
        window_.reset();
        ui::SetBeepHandler(nullptr);
    }

    // Writes the configuration (unless it is nullptr) and sets the window up.
    void Open(const char* config, std::optional<std::string> start_map = std::nullopt) {
        if (config != nullptr) WriteFile(file_, config);
        window_ = std::make_unique<MainWindow>(file_, start_map, look_);
        window_->Create();
    }

    ui::ListBox& List(int id) { return *window_->List(id); }
    std::vector<std::string> MapList() { return Rows(List(main_ids::kMapList)); }
    std::string SelectedMap() {
        ui::ListBox& list = List(main_ids::kMapList);
        return list.CurSel() == ui::kLbErr ? "(none)" : list.Text(list.CurSel());
    }
    void Tick() { window_->SendMessage(ui::kWmTimer, main_ids::kPollTimer, 0); }

    // Presses a key on the simulated keyboard, as another program's user does.
    static void PressKey(std::uint8_t scan, std::uint16_t virtual_key) {
        std::uint32_t data =
            1u | (std::uint32_t{scan & 0x7Fu} << 16) | ((scan & 0x80u) != 0 ? 1u << 24 : 0u);
        KEYBOARDHOOK(0, virtual_key, data);
        KEYBOARDHOOK(0, virtual_key, data | 0xC0000000u);
    }

    ScratchFolder folder_;
    std::string file_ = folder_ / "zelta.ini";
    Look3D look_{false};
    std::unique_ptr<MainWindow> window_;
    int beeps_ = 0;
};

}  // namespace zelta::app::testing
