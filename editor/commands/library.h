// What the editor's commands ask of the hook library: the exports of
// zeltalib.h that they use, behind an interface, so that a test can watch
// them. ZeltaLibrary() calls the exports themselves.
//
// The configuration operations of config/ that the commands call reach the
// exports directly (FindMapSelector asks MAPBYINDEX); a test that gives the
// commands another library must keep the real one in step.
//
// Thread safety: as the exports (any thread, serialised by the library).
#pragma once

#include <cstdint>
#include <string>

#include "hooklib/core/text_encoding.h"

namespace zelta::app {

class Library {
  public:
    virtual void LoadMaps() = 0;                            // LOADMAPS
    virtual void LoadAMap(std::uint8_t map) = 0;            // LOADAMAP
    virtual void SelectMap(std::uint8_t map) = 0;           // SELECTMAP
    virtual std::uint8_t Selected() = 0;                    // GETSELECTED
    virtual std::string MapByIndex(std::uint8_t map) = 0;   // MAPBYINDEX, copied
    virtual std::uint8_t IndexByMap(const char* name) = 0;  // INDEXBYMAP
    // CODE: the key code of a combination ("30_N").
    virtual std::string Code(std::uint8_t scan, std::uint8_t modifier_index) = 0;
    // STRCODE of text into stored, which holds capacity bytes: the stored
    // form, or the empty text when it does not fit.
    // REQUIRES: capacity >= 1.
    virtual void Escape(const char* text, char* stored, std::int16_t capacity) = 0;
    // ZeltaTextEncoding: the encoding of the names and texts of the maps
    // loaded last, which is the file's. Asks the library itself, also for a
    // Library of a test that watches the real one.
    virtual TextEncoding Encoding();

  protected:
    ~Library() = default;
};

// The library this process has loaded.
Library& ZeltaLibrary();

}  // namespace zelta::app
