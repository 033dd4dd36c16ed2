// The question the editor asks before a configuration file of Windows-1252
// texts takes a character that Windows-1252 lacks: whether to convert the
// file to UTF-8 (config/convert_encoding.h), with what that means for older
// versions of Mirla.
//
// Thread safety: GUI thread only.
#pragma once

#include <string>

namespace zelta {

inline constexpr const char* kConvertCaption = "Convert to UTF-8?";
inline constexpr const char* kConvertButtons = "Yes,No";
inline constexpr const char* kConvertFailedCaption = "Not converted";

// The question, after what asks for it ("This character", "The map X").
std::string ConvertQuestion(const std::string& subject);

// Asks (kConvertButtons: 1 Yes, 2 No) whether to convert config_file to
// UTF-8 and, on Yes, converts it whole, atomically, under the profile lock.
// Returns true when the file is UTF-8 now (converted, or found converted
// already); the caller then has the library load it anew. A failed
// conversion is told with the message box and leaves the file as it was;
// No, or closing the box, writes nothing. Both return false.
bool OfferConversionToUtf8(const char* config_file, const std::string& subject);

}  // namespace zelta
