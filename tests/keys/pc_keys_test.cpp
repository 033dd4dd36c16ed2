/*
 * Checks the table of PC keys against both of its lookups, by evdev code and by scan byte, and the
 * packing of a key event into a 32-bit key data word. One test walks the whole table for
 * duplicates and round trips; the others pin known rows, codes without an entry and exact words.
 */
#include "platform/hook/keys/pc_keys.h"

#include <gtest/gtest.h>

#include <set>

namespace zelta::hook::keys {
namespace {

TEST(PcKeys, EveryEntryRoundTripsThroughBothIndexes) {
    std::set<std::uint16_t> evdev_seen;
    std::set<std::uint8_t> scan_seen;
    for (const PcKey& key : AllKeys()) {
        SCOPED_TRACE(key.name);
        EXPECT_TRUE(evdev_seen.insert(key.evdev).second) << "evdev code used twice";
        EXPECT_TRUE(scan_seen.insert(key.scan).second) << "scan byte used twice";
        EXPECT_NE(key.scan, 0);
        EXPECT_NE(key.scan, 255);
        // The addresses are compared, so the lookup must return the table's own entry and not an
        // equal copy; key has to stay a reference for this.
        EXPECT_EQ(FromEvdev(key.evdev), &key);
        EXPECT_EQ(FromScan(key.scan), &key);
        KeyEvent event{.scan = key.scan};
        EXPECT_EQ(ScanFromKeyData(KeyData(event)), key.scan);
    }
}

TEST(PcKeys, PlainKeysKeepTheirEvdevCodeAsScanCode) {
    for (std::uint16_t code = 1; code <= 88; ++code) {
        const PcKey* key = FromEvdev(code);
        // Gaps are allowed in this range: 84 and 85, for example, have no entry.
        if (key == nullptr) continue;
        EXPECT_EQ(key->scan, code) << key->name;
    }
}

TEST(PcKeys, KnownKeys) {
    struct Case {
        std::uint16_t evdev;
        std::uint8_t scan;
        std::uint8_t virtual_key;
    };
    // Extended keys carry the scan code of their plain partner plus 128: keypad Enter is 28 + 128
    // = 156 and shares virtual key 0x0D with the main one.
    const Case cases[] = {
        {30, 30, 'A'},    {18, 18, 'E'},    {11, 11, '0'},  {2, 2, '1'},      {28, 28, 0x0D},
        {96, 156, 0x0D},  {42, 42, 0x10},   {54, 54, 0x10}, {29, 29, 0x11},   {97, 157, 0x11},
        {56, 56, 0x12},   {100, 184, 0x12}, {58, 58, 0x14}, {103, 200, 0x26}, {108, 208, 0x28},
        {111, 211, 0x2E}, {59, 59, 0x70},   {88, 88, 0x7B}, {82, 82, 0x60},   {71, 71, 0x67},
        {39, 39, 0xBA},   {13, 13, 0xBB},   {51, 51, 0xBC}, {12, 12, 0xBD},   {52, 52, 0xBE},
        {53, 53, 0xBF},   {41, 41, 0xC0},   {26, 26, 0xDB}, {43, 43, 0xDC},   {27, 27, 0xDD},
        {40, 40, 0xDE},   {125, 219, 0x5B}, {69, 69, 0x90}, {119, 197, 0x13}, {98, 181, 0x6F},
        {57, 57, 0x20},
    };
    for (const Case& c : cases) {
        const PcKey* key = FromEvdev(c.evdev);
        ASSERT_NE(key, nullptr) << c.evdev;
        EXPECT_EQ(key->scan, c.scan) << key->name;
        EXPECT_EQ(key->virtual_key, c.virtual_key) << key->name;
    }
}

TEST(PcKeys, UnknownCodesHaveNoEntry) {
    for (std::uint16_t code : {0, 84, 85, 240, 1000, 0xFFFF}) {
        EXPECT_EQ(FromEvdev(code), nullptr) << code;
    }
    for (std::uint8_t scan : {0, 0x80, 0xFF, 0x59}) {
        EXPECT_EQ(FromScan(scan), nullptr) << int{scan};
    }
}

TEST(PcKeys, KeyDataWords) {
    struct Case {
        KeyEvent event;
        std::uint32_t data;
    };
    // Bit 29 is Alt, bit 30 a key already down and bit 31 a release, which sets bit 30 as well. A
    // scan byte above 127 is split: 200 is 0x48 plus the extended bit 24, giving 0x01480001.
    const Case cases[] = {
        {{.scan = 30}, 0x001E0001},
        {{.scan = 30, .alt_held = true}, 0x201E0001},
        {{.scan = 30, .release = true}, 0xC01E0001},
        {{.scan = 30, .alt_held = true, .release = true}, 0xE01E0001},
        {{.scan = 30, .repeat = true}, 0x401E0001},
        {{.scan = 200}, 0x01480001},
        {{.scan = 157, .release = true}, 0xC11D0001},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyData(c.event), c.data) << std::hex << c.data;
        // Read as a signed number the way the hook does, a press is positive.
        EXPECT_EQ(static_cast<std::int32_t>(KeyData(c.event)) > 0, !c.event.release);
    }
}

}  // namespace
}  // namespace zelta::hook::keys
