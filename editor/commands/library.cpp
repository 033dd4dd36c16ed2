/*
 * Forwards the editor's requests to the hook library's exported functions through one object
 * without data members, shared by the whole process. Commands receive it as a Library reference,
 * so they run unchanged on another implementation.
 */
#include "editor/commands/library.h"

#include <cstring>

#include "zelta_keyboard.h"
#include "zeltalib.h"

namespace zelta::app {

namespace {

class Exports final : public Library {
  public:
    void LoadMaps() override { LOADMAPS(); }
    void LoadAMap(std::uint8_t map) override { LOADAMAP(map); }
    void SelectMap(std::uint8_t map) override { SELECTMAP(map); }
    std::uint8_t Selected() override { return GETSELECTED(); }
    std::string MapByIndex(std::uint8_t map) override { return MAPBYINDEX(map); }
    std::uint8_t IndexByMap(const char* name) override { return INDEXBYMAP(name); }
    std::string Code(std::uint8_t scan, std::uint8_t modifier_index) override {
        char code[8];
        // The returned string is built before code goes out of scope, so nothing points into the
        // local buffer afterwards.
        return CODE(code, scan, modifier_index);
    }
    void Escape(const char* text, char* stored, std::int16_t capacity) override {
        std::strncpy(stored, text, static_cast<std::size_t>(capacity) - 1);
        // strncpy writes no terminator when text has capacity - 1 bytes or more, so the last byte
        // is set before STRCODE gets the buffer.
        stored[capacity - 1] = '\0';
        STRCODE(stored, capacity);
    }
};

}  // namespace

TextEncoding Library::Encoding() {
    return ZeltaTextEncoding() == ZELTA_ENCODING_UTF8 ? TextEncoding::kUtf8
                                                      : TextEncoding::kWindows1252;
}

Library& ZeltaLibrary() {
    // Constructed on the first call; the language makes that initialisation happen once even when
    // threads race for it.
    static Exports exports;
    return exports;
}

}  // namespace zelta::app
