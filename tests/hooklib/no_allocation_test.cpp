// The hook runs for every keystroke in the system: it must not allocate,
// whatever it does (type, switch maps, start a dead key, capture).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/hooklib/ini_fixture.h"
#include "zelta_keyboard.h"
#include "zeltalib.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};
}  // namespace

// Every form of the global allocation functions, so that all memory they
// hand out comes from malloc and goes back to free.
namespace {
void* Allocate(std::size_t size) noexcept {
    if (counting) ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}
void* AllocateOrThrow(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace {

int typed = 0;
void CountOps(void*, int, uint32_t) {
    ++typed;
}

TEST(Hook, AllocatesNothingPerKeystroke) {
    zelta::testing::TempIni ini(
        "[MAPS]\nMain=\n+d=\n[Selectors]\n2_CA=Main\n"
        "[Main]\n18_N=some\\stext\n40_N=+d,^\n[+d]\n18_N=x\n[ZELTA]\nSelected=1\n");
    ASSERT_EQ(ZeltaSelectKeyboard("sim"), 0);
    ZeltaSimSetSink(&CountOps, nullptr);
    INSTALL(0, ini.c_path());
    ASSERT_EQ(GETSELECTED(), 1);
    const uint32_t up = 3u << 30;
    counting = true;
    for (int round = 0; round < 2; ++round) {
        for (uint32_t scan : {18u, 40u, 18u, 40u, 30u, 17u}) {
            KEYBOARDHOOK(0, 'X', (scan << 16) | 1u);
            KEYBOARDHOOK(0, 'X', (scan << 16) | 1u | up);
        }
        ZeltaSimSetKeyState(0x11, -128);
        KEYBOARDHOOK(0, '1', (2u << 16) | 1u | (1u << 29));
        ZeltaSimSetKeyState(0x11, 0);
        SETDEMO(1);
        KEYBOARDHOOK(0, 'X', (18u << 16) | 1u);
        SETDEMO(0);
    }
    counting = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(typed, 20);
    // The counter does see the library's allocations: a reload makes some.
    counting = true;
    LOADMAPS();
    counting = false;
    EXPECT_GT(allocations, 0);
    UNINSTALL();
    ZeltaSimSetSink(nullptr, nullptr);
}

}  // namespace
