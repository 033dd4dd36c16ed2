// A text the editor stored after converting a Windows-1252 file to UTF-8
// (its commands, as the Yes of its question and its Add run them) is typed
// exactly by `zelta-cli run --keyboard x11` into another window, at a key
// press of the server's own keyboard.
// gtest before the X headers, whose None macro clashes with it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/convert_encoding.h"
#include "editor/commands/key_commands.h"
#include "editor/commands/library.h"
#include "tests/e2e_x11/mirla_process.h"
#include "tests/e2e_x11/physical_keyboard.h"
#include "tests/e2e_x11/recorder.h"
#include "tests/e2e_x11/x_server.h"
#include "tests/support/scratch_folder.h"
#include "zelta_keyboard.h"
#include "zeltalib.h"

namespace zelta::e2e {
namespace {

using namespace std::chrono_literals;

constexpr unsigned kA = 30, kF12 = 88;
// A Windows-1252 file, as the user had it.
constexpr const char* kConfig = "[MAPS]\nWork=\n[Work]\n88_N=!\n31_N=beta\n[ZELTA]\nSelected=1\n";
const std::string kText = "za\u017C\u00F3\u0142\u0107 \U0001F600";
constexpr std::size_t kCharacters = 9;

// What the editor does on Yes and then Add, with the library of this process
// on the simulated keyboard: the file converted and reloaded, the text added
// for key A of the current map.
void StoreAsTheEditorDoes(const std::string& file) {
    ASSERT_EQ(ZeltaSelectKeyboard("sim"), 0);
    INSTALL(0, file.c_str());
    SELECTMAP(INDEXBYMAP("Work"));
    ASSERT_EQ(config::ConvertFile(file.c_str(), TextEncoding::kUtf8).status,
              config::ConvertStatus::kConverted);
    LOADMAPS();
    ASSERT_EQ(ZeltaTextEncoding(), ZELTA_ENCODING_UTF8);
    const app::Outcome outcome =
        app::AddAssignment(file, app::ZeltaLibrary(), {kA, 0}, kText.c_str());
    EXPECT_FALSE(outcome.message.has_value());
    EXPECT_FALSE(outcome.write_failed);
    UNINSTALL();
}

TEST(X11EditorUtf8Text, TheStoredTextTypesExactly) {
    XServer server;
    ASSERT_FALSE(server.display().empty()) << server.error();
    zelta::testing::ScratchFolder scratch;
    const std::string file = scratch.path().string() + "/zelta.ini";
    zelta::testing::WriteFile(file, kConfig);
    StoreAsTheEditorDoes(file);

    PhysicalKeyboard keyboard(server.display());
    ASSERT_TRUE(keyboard.ready());
    Recorder recorder(server.display());
    ASSERT_TRUE(recorder.focused());
    MirlaProcess mirla({"--ini", file, "--keyboard", "x11"}, {"DISPLAY=" + server.display()});
    ASSERT_TRUE(mirla.started());
    ASSERT_NE(mirla.WaitForStderr("translating").find("translating"), std::string::npos);
    bool ready = false;
    for (int attempt = 0; attempt < 100 && !ready; ++attempt) {
        keyboard.Tap(kF12);
        ready = recorder.WaitForCharacters(1, 100ms);
    }
    ASSERT_TRUE(ready) << "Mirla never translated F12\n" << mirla.stderr_text();
    recorder.Collect(100ms);
    recorder.Clear();

    keyboard.Tap(kA);
    recorder.WaitForCharacters(kCharacters);
    recorder.Collect(100ms);
    EXPECT_EQ(recorder.text(), kText);
    keyboard.ReleaseAll();
    EXPECT_EQ(mirla.Stop(), 0) << mirla.stderr_text();
}

}  // namespace
}  // namespace zelta::e2e
