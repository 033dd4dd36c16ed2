// The evdev module's loader: where it looks, what it refuses and with which
// words, and that a refused module is closed again; and a copy of the library
// finding (or missing) the module in its own folder's mirla/, as installed.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/hook/backends/evdev_module_loader.h"
#include "tests/support/scratch_folder.h"
#include "zelta_keyboard.h"
#include "zeltalib.h"

namespace zelta::hook {
namespace {

// RTLD_NOLOAD makes dlopen return a handle only when the file is already in the process, so asking
// never loads it. A successful call still adds a reference, and the dlclose gives that one back,
// leaving the count as it was.
bool StillLoaded(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

// The lists are compared with their order. An empty folder adds no candidate, a trailing slash is
// not doubled, and two folders that lead to the same file give one entry: "/usr/lib/" and
// "/usr/lib/mirla/" both come to /usr/lib/mirla/libzeltaevdev.so.
TEST(EvdevModuleCandidates, TheLibrarysOwnFolderFirstThenTheInstalledOne) {
    const struct {
        const char* library_dir;
        const char* module_dir;
        std::vector<std::string> files;
    } cases[] = {
        {"/work/build/lib",
         "/usr/local/lib/mirla",
         {"/work/build/lib/mirla/libzeltaevdev.so", "/usr/local/lib/mirla/libzeltaevdev.so"}},
        {"/usr/lib/x86_64-linux-gnu",
         "/usr/lib/x86_64-linux-gnu/mirla",
         {"/usr/lib/x86_64-linux-gnu/mirla/libzeltaevdev.so"}},
        {"/usr/lib/", "/usr/lib/mirla/", {"/usr/lib/mirla/libzeltaevdev.so"}},
        {"/", "/opt/m", {"/mirla/libzeltaevdev.so", "/opt/m/libzeltaevdev.so"}},
        {"", "/usr/lib/mirla", {"/usr/lib/mirla/libzeltaevdev.so"}},
        {"", "", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EvdevModuleCandidates(c.library_dir, c.module_dir), c.files)
            << c.library_dir << " | " << c.module_dir;
    }
}

TEST(OpenEvdevModule, ThisBuildsModuleIsTakenAndMakesTheBackend) {
    std::string why;
    const EvdevModule* module = OpenEvdevModule(ZELTA_TEST_EVDEV_MODULE, &why);
    ASSERT_NE(module, nullptr) << why;
    EXPECT_EQ(module->abi, kEvdevModuleAbi);
    EXPECT_STREQ(module->version, ZELTA_TEST_PROJECT_VERSION);
    ASSERT_NE(module->type_through_compositor, nullptr);
    ASSERT_NE(module->type_on_uinput, nullptr);
    std::unique_ptr<Backend> backend = module->create_backend();
    ASSERT_NE(backend, nullptr);
    EXPECT_STREQ(backend->name(), "evdev");
    // An accepted module has to stay mapped: the table, its version string and the code of the
    // backend, which is still alive here, all lie in it.
    EXPECT_TRUE(StillLoaded(ZELTA_TEST_EVDEV_MODULE));
}

// Each refusal names the file and says why; what was opened is closed.
TEST(OpenEvdevModule, AForeignOrMissingModuleIsRefusedByName) {
    zelta::testing::ScratchFolder folder;
    const std::string text_file = folder.path().string() + "/libzeltaevdev.so";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file, so the text is on disk before the loader opens it.
    std::ofstream(text_file) << "not a library\n";
    const std::string this_build = "this library is version " ZELTA_TEST_PROJECT_VERSION
                                   ", interface " +
                                   std::to_string(kEvdevModuleAbi);
    // The rows go one step further each time: dlopen fails for the first two, the third loads but
    // lacks the entry point, and the last two return a table whose interface or version differs.
    // The comma in "version 0.0.1," pins the end of the number, so 0.0.10 would not match.
    const struct {
        const char* what;
        std::string path;
        std::vector<std::string> words;
    } cases[] = {
        {"missing", folder.path().string() + "/absent.so", {"cannot be loaded", "absent.so"}},
        {"not a library", text_file, {"cannot be loaded"}},
        {"no entry point", ZELTA_TEST_FAKE_NO_ENTRY, {"is not Mirla's evdev module"}},
        {"other interface",
         ZELTA_TEST_FAKE_OTHER_ABI,
         {"another build", "interface " + std::to_string(kEvdevModuleAbi + 1), this_build}},
        {"other version",
         ZELTA_TEST_FAKE_OTHER_VERSION,
         {"another build", "version 0.0.1,", this_build}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        EXPECT_EQ(OpenEvdevModule(c.path, &why), nullptr);
        // The space after the path makes sure that the file name ends there and the reason follows
        // it.
        EXPECT_NE(
            why.find("The keyboard backend \"evdev\" is not available: its module " + c.path + " "),
            std::string::npos)
            << why;
        for (const std::string& word : c.words) {
            EXPECT_NE(why.find(word), std::string::npos) << word << " in: " << why;
        }
        // This matters most for the three fakes: they are real libraries that must be opened
        // before they can be refused, so a handle left open would show here.
        EXPECT_FALSE(StillLoaded(c.path));
    }
}

// A copy of libzeltalib.so in a folder of its own, loaded apart from any
// other, with the exports this test calls.
class LibraryCopy {
  public:
    // A copied file has its own inode, so the dynamic linker loads it as a separate library
    // instead of handing back one already loaded. RTLD_LOCAL keeps its symbols from resolving
    // references in libraries loaded later.
    explicit LibraryCopy(const std::filesystem::path& folder) {
        const std::filesystem::path file = folder / "libzeltalib.so.1";
        std::filesystem::copy_file(ZELTA_TEST_LIBRARY, file);
        handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        // ASSERT_NE returns from the function and cannot be used in a constructor. After a failure
        // handle_ stays null, Export returns nullptr, and the callers' own ASSERTs end the test.
        EXPECT_NE(handle_, nullptr) << dlerror();
    }
    // Never closed: a module it loaded may not be unloaded under it.
    template <typename Function>
    Function* Export(const char* name) {
        // A null handle must not reach dlsym: glibc takes it as RTLD_DEFAULT and could find the
        // same name in another loaded library.
        void* found = handle_ != nullptr ? dlsym(handle_, name) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        // The cast is unchecked, so Function must be the type of the export called name; callers
        // take it with decltype from the header's declaration.
        return reinterpret_cast<Function*>(found);
    }

  private:
    void* handle_ = nullptr;
};

// REQUIRES: the installed place of the module holds none.
TEST(LibraryCopy, FindsTheModuleInItsOwnFoldersMirla) {
    // With an empty library folder only the installed candidate remains. A module there would be
    // found in the "no module" case too, and -1 would no longer be the right answer.
    for (const std::string& path : EvdevModuleCandidates("", ZELTA_TEST_MODULE_DIR)) {
        if (access(path.c_str(), F_OK) == 0) GTEST_SKIP() << "a module is installed: " << path;
    }
    const struct {
        const char* what;
        const char* module;  // copied to mirla/libzeltaevdev.so; nullptr: none
        // A module file of another build still gives 0 here; its refusal is told only after
        // INSTALL.
        int select;          // what ZeltaSelectKeyboard("evdev") returns
        bool loaded;         // the module is loaded after it
        const char* error;   // in ZeltaKeyboardError after INSTALL; nullptr: not asked
    } cases[] = {
        {"no module", nullptr, -1, false, nullptr},
        {"another build's module", ZELTA_TEST_FAKE_OTHER_VERSION, 0, false,
         "is from another build"},
        {"this build's module", ZELTA_TEST_EVDEV_MODULE, 0, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zelta::testing::ScratchFolder folder;
        const std::filesystem::path module = folder.path() / "mirla" / kEvdevModuleFile;
        if (c.module != nullptr) {
            std::filesystem::create_directory(folder.path() / "mirla");
            // Each case has its own copy at its own path, so a module left loaded by an earlier
            // case or test cannot make StillLoaded true for this one.
            std::filesystem::copy_file(c.module, module);
        }
        LibraryCopy library(folder.path());
        auto select = library.Export<decltype(ZeltaSelectKeyboard)>("ZeltaSelectKeyboard");
        ASSERT_NE(select, nullptr);
        EXPECT_EQ(select("evdev"), c.select);
        EXPECT_EQ(StillLoaded(module), c.loaded);
        // Only the refused module goes on to INSTALL; the case with the working module ends here,
        // before any keyboard is installed.
        if (c.error == nullptr) continue;
        auto install = library.Export<decltype(INSTALL)>("INSTALL");
        auto uninstall = library.Export<decltype(UNINSTALL)>("UNINSTALL");
        auto error = library.Export<decltype(ZeltaKeyboardError)>("ZeltaKeyboardError");
        auto name = library.Export<decltype(ZeltaKeyboardName)>("ZeltaKeyboardName");
        ASSERT_TRUE(install != nullptr && uninstall != nullptr && error != nullptr &&
                    name != nullptr);
        install(0, (folder.path() / "zelta.ini").c_str());
        const std::string told = error();
        EXPECT_NE(told.find(c.error), std::string::npos) << told;
        EXPECT_NE(told.find(module.string()), std::string::npos) << told;
        // "evdev" was selected, but after the refusal the simulated keyboard stands in for it.
        EXPECT_STREQ(name(), "sim");
        uninstall();
    }
}

// Without a module anywhere, INSTALL of "auto" outside a graphical session
// names the files it looked for.
TEST(LibraryCopy, AMissingModuleIsToldWithTheFilesLookedFor) {
    const std::vector<std::string> installed = EvdevModuleCandidates("", ZELTA_TEST_MODULE_DIR);
    for (const std::string& path : installed) {
        if (access(path.c_str(), F_OK) == 0) GTEST_SKIP() << "a module is installed: " << path;
    }
    zelta::testing::ScopedEnv display("DISPLAY", nullptr);
    zelta::testing::ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    zelta::testing::ScratchFolder folder;
    LibraryCopy library(folder.path());
    auto select = library.Export<decltype(ZeltaSelectKeyboard)>("ZeltaSelectKeyboard");
    auto install = library.Export<decltype(INSTALL)>("INSTALL");
    auto uninstall = library.Export<decltype(UNINSTALL)>("UNINSTALL");
    auto error = library.Export<decltype(ZeltaKeyboardError)>("ZeltaKeyboardError");
    ASSERT_TRUE(select != nullptr && install != nullptr && uninstall != nullptr &&
                error != nullptr);
    // Unlike "evdev", which gives -1 when there is no module, "auto" is accepted, so the missing
    // files can only be learned from the error text after INSTALL.
    ASSERT_EQ(select("auto"), 0);
    install(0, (folder.path() / "zelta.ini").c_str());
    const std::string told = error();
    EXPECT_NE(told.find("\"evdev\" is not available"), std::string::npos) << told;
    EXPECT_NE(told.find((folder.path() / "mirla" / kEvdevModuleFile).string()), std::string::npos)
        << told;
    // at() throws if the list is empty, as it would be with an empty module folder, instead of
    // reading past its end.
    EXPECT_NE(told.find(installed.at(0)), std::string::npos) << told;
    uninstall();
}

}  // namespace
}  // namespace zelta::hook
